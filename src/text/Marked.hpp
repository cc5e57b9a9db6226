// Marks a text for the catalogues (translations/*.ts) where no toolkit is linked: Qt Linguist's lupdate reads
// KRV_TEXT as QT_TRANSLATE_NOOP (scripts/translations.sh), and the program reads the words themselves, English.
#pragma once

#define KRV_TEXT(context, text) text
