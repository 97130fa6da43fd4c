// A small SVG document writer: nested elements with escaped attributes and text, numbers in
// a compact fixed form. Enough for the timeline plot; no renderer or library needed.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pulsewell::render {

using SvgAttributes = std::vector<std::pair<std::string, std::string>>;

class SvgWriter {
 public:
  SvgWriter(double width, double height);

  void Open(const std::string& tag, const SvgAttributes& attributes = {});
  void Close();
  void Element(const std::string& tag, const SvgAttributes& attributes);
  void Text(const std::string& content, const SvgAttributes& attributes);

  // Closes every open element and returns the document.
  std::string Finish();

  // Two decimals at most, no trailing zeros: 12.5, 3, -0.25.
  static std::string Number(double value);
  static std::string Escape(const std::string& text);

 private:
  void StartTag(const std::string& tag, const SvgAttributes& attributes);

  std::string document;
  std::vector<std::string> open;
};

}  // namespace pulsewell::render
