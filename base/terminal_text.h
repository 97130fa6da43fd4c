// Text from a file, or a file's name, made safe for a terminal: every message of the player and
// the renderer that carries such text goes through here before it is printed. Control
// characters (C0, DEL, and C1, U+0080 to U+009F, which terminals take as ESC sequences: U+009B
// is CSI) and bytes that are no part of well-formed UTF-8 (a terminal in an 8-bit mode reads
// 0x9B as CSI too) could otherwise set a terminal's title, clear it or move its cursor.
//
// Any thread; no state.
#pragma once

#include <string>
#include <string_view>

namespace pulsewell {

// `text` with each control character written as TOML writes it ("\u001B", "\u009B") and
// each byte outside well-formed UTF-8 as "\xFF"; everything else as it is. Escaping the
// result again changes nothing.
std::string TerminalText(std::string_view text);

// The same for a message of several lines: the line feeds between them stay.
std::string TerminalLines(std::string_view text);

// Whether `text` (UTF-8) holds a control character: C0 (a line feed aside when
// `lineFeedAllowed`), DEL or C1.
bool HasControlCharacter(std::string_view text, bool lineFeedAllowed);

}  // namespace pulsewell
