import assert from 'node:assert/strict';
import { test } from 'node:test';

import { isRightAnswer } from '../../interface/trainer/writing/answer-check.js';
import { answerDifferences } from '../../interface/trainer/writing/answer-diff.js';

// Marked characters written in [brackets].
const show = (runs) => runs.map(({ text, marked }) => (marked ? `[${text}]` : text)).join('');

test('marks what the typed text has extra or lacks, never case or ignored punctuation', () => {
  const cases = [
    // typed, phrase, typed marked, phrase marked
    ['Como  estás?', 'Como estás?', 'Como [ ]estás?', 'Como estás?'],
    ['Como estas?', 'Como estás?', 'Como est[a]s?', 'Como est[á]s?'],
    ['como estás', 'Como estás?', 'como estás', 'Como estás?'],
    ['Comoestás', 'Como estás?', 'Comoestás', 'Como[ ]estás?'],
    ['Bom dia!!', 'Bom dia', 'Bom dia!!', 'Bom dia'],
    ['  Bom dia  ', 'Bom dia', 'Bom dia', 'Bom dia'],
    ['Obrigada', 'Obrigado', 'Obrigad[a]', 'Obrigad[o]'],
    ['', 'Olá', '', '[Olá]'],
    ['Olá tudo bem', 'Olá', 'Olá[ tudo bem]', 'Olá'],
    ['nao sie', 'não sei', 'n[a]o s[i]e', 'n[ã]o se[i]'],
    // Nothing lines up: a few letters in common here and there mark nothing as kept.
    ['Boa noite', 'Bom dia', '[Boa noite]', '[Bom dia]'],
    ['Onde fica o metro?', 'Há quanto tempo!', '[Onde fica o metro]?', '[Há quanto tempo]!'],
  ];
  for (const [typed, phrase, typedShown, phraseShown] of cases) {
    const { typed: t, phrase: p } = answerDifferences(typed, phrase);
    assert.equal(show(t), typedShown, `typed ${JSON.stringify(typed)}`);
    assert.equal(show(p), phraseShown, `phrase for ${JSON.stringify(typed)}`);
  }
});

test('the runs rebuild both texts, and a right answer has no mark', () => {
  const pairs = [
    ['Como estás?', 'Como estás?'], ['COMO ESTÁS', 'Como estás?'], ['Até  logo', 'Até logo'],
    ['e\u0301', 'é'], ['não sei', 'Não sei.'], ['pão', 'pau'],
  ];
  for (const [typed, phrase] of pairs) {
    const runs = answerDifferences(typed, phrase);
    assert.equal(runs.typed.map((r) => r.text).join(''), typed.normalize('NFC').trim());
    assert.equal(runs.phrase.map((r) => r.text).join(''), phrase.normalize('NFC'));
    const marked = [...runs.typed, ...runs.phrase].some((r) => r.marked);
    assert.equal(marked, !isRightAnswer(typed, phrase), `${typed} / ${phrase}`);
  }
});
