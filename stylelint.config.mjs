// stylelint over the interface's Sass: the standard SCSS rules, set to this code's own habits.
export default {
  extends: ['stylelint-config-standard-scss'],
  rules: {
    // Colours are written rgba(r, g, b, 0.5), as they always were.
    'alpha-value-notation': 'number',
    'color-function-alias-notation': null,
    'color-function-notation': 'legacy',
    // Declarations, rules and comments follow each other without blank lines in between.
    'at-rule-empty-line-before': null,
    'declaration-empty-line-before': null,
    'rule-empty-line-before': null,
    'scss/dollar-variable-empty-line-before': null,
    'scss/double-slash-comment-empty-line-before': null,
    // Hex colours in either length (the colour tokens' six digits are read by the style tests),
    // and the font's name in quotes.
    'color-hex-length': null,
    'font-family-name-quotes': 'always-unless-keyword',
    // Animations are named in camel case (streakPulse, cardBackIn).
    'keyframes-name-pattern': '^[a-z][a-zA-Z0-9]*$',
    // WebKit still needs these two prefixed.
    'property-no-vendor-prefix': [true, { ignoreProperties: ['-webkit-user-select', '-webkit-text-size-adjust'] }],
    // The system font's own name.
    'value-keyword-case': ['lower', { ignoreKeywords: ['BlinkMacSystemFont'] }],
  },
};
