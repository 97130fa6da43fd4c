/*
 * Appends markup to one string while a stack of open tag names supplies both the indentation and
 * the closing tags. StartTag leaves its tag unfinished, and Open, Element and Text each end it in
 * their own way. The constructor opens the root, which Finish closes.
 */
#include "tools/render/svg_writer.h"

#include <cmath>
#include <cstdio>

namespace pulsewell::render {

SvgWriter::SvgWriter(double width, double height) {
  document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  Open("svg", {{"xmlns", "http://www.w3.org/2000/svg"},
               {"width", Number(width)},
               {"height", Number(height)},
               {"viewBox", "0 0 " + Number(width) + " " + Number(height)}});
}

void SvgWriter::StartTag(const std::string& tag, const SvgAttributes& attributes) {
  // Two spaces per open element. Open pushes after this and Close pops before indenting, so both
  // tags of an element line up.
  document.append(open.size() * 2, ' ').append("<").append(tag);
  for (const auto& [name, value] : attributes) {
    document.append(" ").append(name).append("=\"").append(Escape(value)).append("\"");
  }
}

void SvgWriter::Open(const std::string& tag, const SvgAttributes& attributes) {
  StartTag(tag, attributes);
  document += ">\n";
  open.push_back(tag);
}

void SvgWriter::Close() {
  if (open.empty()) return;
  const std::string tag = open.back();
  open.pop_back();
  document.append(open.size() * 2, ' ').append("</").append(tag).append(">\n");
}

void SvgWriter::Element(const std::string& tag, const SvgAttributes& attributes) {
  StartTag(tag, attributes);
  document += "/>\n";
}

void SvgWriter::Text(const std::string& content, const SvgAttributes& attributes) {
  StartTag("text", attributes);
  // Written on one line, since added line breaks would become part of the text.
  document.append(">").append(Escape(content)).append("</text>\n");
}

std::string SvgWriter::Finish() {
  while (!open.empty()) Close();
  return document;
}

std::string SvgWriter::Number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.2f", std::round(value * 100) / 100);
  std::string number = text;
  // "12.50" becomes "12.5". The decimal point stops the search, so "100.00" becomes "100." and
  // then "100". A value such as -0.001 ends as "-0", hence the last check.
  number.erase(number.find_last_not_of('0') + 1);
  if (number.back() == '.') number.pop_back();
  return number == "-0" ? "0" : number;
}

std::string SvgWriter::Escape(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace pulsewell::render
