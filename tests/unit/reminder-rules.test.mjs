import { test } from 'node:test';
import assert from 'node:assert/strict';

import {
  DEFAULT_REMINDER_TIME, isTimeOfDay, millisecondsUntil, reminderArguments, reminderSetting,
} from '../../interface/frame/settings/reminder-rules.js';
import { TRANSLATIONS } from '../../interface/ui/translations.js';

test('the reminder is off unless chosen, and an unreadable time falls back to the default', () => {
  const cases = [
    [undefined, false, DEFAULT_REMINDER_TIME],
    [{}, false, DEFAULT_REMINDER_TIME],
    [{ dailyReminder: 'yes', reminderTime: '07:30' }, false, '07:30'],
    [{ dailyReminder: true }, true, DEFAULT_REMINDER_TIME],
    [{ dailyReminder: true, reminderTime: '24:00' }, true, DEFAULT_REMINDER_TIME],
    [{ dailyReminder: true, reminderTime: '7:30' }, true, DEFAULT_REMINDER_TIME],
    [{ dailyReminder: true, reminderTime: '23:59' }, true, '23:59'],
  ];
  for (const [settings, on, time] of cases) {
    assert.deepEqual(reminderSetting(settings), { on, time }, JSON.stringify(settings));
  }
  assert.ok(isTimeOfDay(DEFAULT_REMINDER_TIME));
});

test('the wait runs to the next time the local clock shows the reminder time', () => {
  const at = (hour, minute, second = 0) => new Date(2027, 0, 5, hour, minute, second);
  const cases = [
    [at(18, 0), '19:00', 3_600_000],
    [at(19, 0), '19:00', 86_400_000],  // just now: tomorrow's
    [at(19, 0, 1), '19:00', 86_400_000 - 1000],
    [at(23, 59), '00:00', 60_000],
  ];
  for (const [now, time, wait] of cases) {
    const ms = millisecondsUntil(time, now);
    const next = new Date(now.getTime() + ms);
    assert.ok(ms > 0 && ms <= 86_400_000 + 3_600_000, `${now} ${time}`);
    assert.equal(`${String(next.getHours()).padStart(2, '0')}:${String(next.getMinutes()).padStart(2, '0')}`, time);
    // Only a change of the clock's offset that day may move it from the plain difference.
    assert.ok(Math.abs(ms - wait) <= 3_600_000, `${now} ${time}`);
  }
});

test('the host receives the texts of the learner\'s language, each with a place for the count', () => {
  for (const [lang, table] of Object.entries(TRANSLATIONS)) {
    const args = reminderArguments('19:00', '2027-01-05', (key) => table[key]);
    assert.equal(args.time, '19:00');
    assert.equal(args.studied_on, '2027-01-05');
    for (const key of ['text_one', 'text_other']) assert.match(args[key], /\{count\}/, `${lang} ${key}`);
    for (const key of ['text_body', 'text_action']) assert.ok(args[key]?.length > 0, `${lang} ${key}`);
  }
  assert.equal(reminderArguments('19:00', undefined, String).studied_on, null);
});
