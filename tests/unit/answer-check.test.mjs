import { test } from 'node:test';
import assert from 'node:assert/strict';
import { isRightAnswer } from '../../interface/trainer/writing/answer-check.js';

test('typed answers against the phrase', () => {
  const cases = [
    ['Estou à procura de...', 'estou à procura de', true],
    ['Chamo-me Pedro.', 'chamome pedro', true],
    ['Chamo-me Pedro.', 'Chamo-me Pedro', true],
    ['Chamo-me Pedro.', 'chamo me pedro', false],
    ['Como está?', 'como esta', false],
    ['Como está?', 'Como está ?', true],
    ['Como está?', '  como está ? ', true],
    ['Como está?', 'como  está', false],
    ['Como está?', '', false],
    ['«Olá» (disse ele) [sim] {não} "é" \'ok\' a_b!;:', 'olá disse ele sim não é ok ab', true],
    // NFC: a decomposed accent is the same letter.
    ['Está', 'Esta\u0301', true],
    ['O Porto', 'o porto', true],
    ['O Porto', 'porto', false],
  ];
  for (const [phrase, typed, right] of cases) {
    assert.equal(isRightAnswer(typed, phrase), right, `${JSON.stringify(typed)} for ${JSON.stringify(phrase)}`);
  }
});
