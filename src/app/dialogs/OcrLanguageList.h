// The OCR language lists of the option panel and the OCR options dialog.
#pragma once

class QComboBox;

// Fills `box` with one entry per language of the OCR language table, in
// table order, as "Native (English)" ("Français (French)") with the table
// index as item data; `withNone` puts "None" (item data -1) first.
void fillLanguageCombo(QComboBox& box, bool withNone);
