// scramble.h — the program's own reversible text encoding.
//
// A text is rotated by a checksum, mixed with a key and checked again, and
// written as upper-case hexadecimal. The score file and the online log-in use
// it. Character codes 0..255 round-trip exactly.
#pragma once

#include <string>

extern const std::string CredentialKey;  // "V8RJ2MQT": scrambles the account pair
// The scramble key built for empty keys.
struct ScrambleState {
    std::string DefaultScrambleKey;  // built by BuildDefaultKey; used for an empty key
};
extern ScrambleState ScrambleKeys;

// Scrambles a text (meant to be non-empty) into 2 x (length + 12) hex digits.
std::string Scramble(const std::string& text, const std::string& key);
// The text that was scrambled, or "XXX" when the input is damaged or was
// made with another key.
std::string Unscramble(const std::string& text, const std::string& key);
// Value of a run of hex digits ("0".."9", "A".."F"; anything else counts 0).
int HexValue(const std::string& text);
// Derives DefaultScrambleKey from the title words, KeyPhrase and WeekNumber.
void BuildDefaultKey();
// The keyless stage: the text rotated left by its checksum, then the
// checksum as six digits ("abc" -> "abc001770").
std::string ScrambleStage(const std::string& s);
// Undoes ScrambleStage; false when the checksum does not match.
bool UnscrambleStage(const std::string& s, std::string& out);
