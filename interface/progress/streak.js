// Daily streak. Until the streak is counted, there is no badge to draw.
export function initStreak() {}
