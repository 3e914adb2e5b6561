// ShapedScripts: which characters a text is measured in by shaping rather
// than by adding up advances. Those are the scripts whose letters take
// joined forms (Arabic, Syriac, Thaana, N'Ko, Mongolian...), whose letters
// and signs combine into clusters (Devanagari and the other Indic scripts,
// Sinhala, Tibetan, Myanmar, Khmer and the Brahmic scripts of Southeast
// Asia), or whose vowel and tone marks sit on a letter without an advance of
// their own (Hebrew, Thai, Lao). Latin, Greek, Cyrillic and CJK are not
// among them: the system measures them by plain advances, without kerning.
#pragma once

enum class CharacterShaping {
    Added,     // measured by its own advance
    Shaped,    // a character of a script that shapes
    Attached,  // a mark or joiner: shaped with the shaped character before it, added elsewhere
};

CharacterShaping characterShaping(char32_t character);
