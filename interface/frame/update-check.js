// Update check of the interface. It does nothing yet: no version is asked
// for and no banner is shown.
export async function checkForUpdate() {}
