// Rules of the daily reminder: its setting as stored, the wait until its time, and what the
// host keeps for the run that shows the notification. DOM-free.

export const DEFAULT_REMINDER_TIME = '19:00';
const TIME_OF_DAY = /^([01]\d|2[0-3]):[0-5]\d$/;

export function isTimeOfDay(text) {
  return typeof text === 'string' && TIME_OF_DAY.test(text);
}

/** The reminder's part of the settings record: { on, time }, off unless chosen. */
export function reminderSetting(settings) {
  return {
    on: settings?.dailyReminder === true,
    time: isTimeOfDay(settings?.reminderTime) ? settings.reminderTime : DEFAULT_REMINDER_TIME,
  };
}

/** Milliseconds from `now` to the next time the local clock shows `time`, later than now. */
export function millisecondsUntil(time, now) {
  const [hour, minute] = time.split(':').map(Number);
  const next = new Date(now.getFullYear(), now.getMonth(), now.getDate(), hour, minute, 0, 0);
  if (next <= now) next.setDate(next.getDate() + 1);
  return next - now;
}

/**
 * The arguments of the host's set_daily_reminder: the time, the streak's day of the last
 * graded answer, and the notification's texts in the learner's language (`translate` is `__`).
 */
export function reminderArguments(time, studiedOn, translate) {
  return {
    time,
    studied_on: typeof studiedOn === 'string' ? studiedOn : null,
    text_one: translate('tools.reminder.due_one'),
    text_other: translate('tools.reminder.due_other'),
    text_body: translate('tools.reminder.body'),
    text_action: translate('tools.reminder.open'),
  };
}
