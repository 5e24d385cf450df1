// The characters the program builds and draws, in order: Latin letters and
// digits, umlauts and punctuation, Greek letters. Duplicates (hyphen-minus,
// backslash, gamma, chi) are part of the set. UTF-8.
#pragma once

#include <string_view>

inline constexpr std::string_view Latin_text = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
inline constexpr std::string_view Umlaut_text = "äÄüÜöÖß?.,-#/\\!\\\"%&()=' :;<>{}[]@€+-*";
inline constexpr std::string_view Greek_text = "ΑαΒβΓγγχΔδΕεΖζΗηΘθΙιΚκΛλΜμΝνΞξΟοΠπΡρΣσΤτΥυΦφΧχΨψΩω";
inline constexpr std::string_view Program_char_set = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789äÄüÜöÖß?.,-#/\\!\\\"%&()=' :;<>{}[]@€+-*ΑαΒβΓγγχΔδΕεΖζΗηΘθΙιΚκΛλΜμΝνΞξΟοΠπΡρΣσΤτΥυΦφΧχΨψΩω";
