// The interface texts, one table per language, keyed by dotted names.
import { EN } from './texts/en.js';
import { DE } from './texts/de.js';
import { FR } from './texts/fr.js';
import { IT } from './texts/it.js';

export const TRANSLATIONS = { en: EN, de: DE, fr: FR, it: IT };
