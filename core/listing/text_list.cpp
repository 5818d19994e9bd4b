/*
 * Appends each text to one shared byte buffer and records its end offset. reserve sizes both
 * buffers up front, and clear also releases their memory.
 */
#include "core/listing/text_list.h"

#include <algorithm>
#include <stdexcept>

namespace sdcb {

TextList::TextList(std::initializer_list<std::string_view> texts) {
  for (const std::string_view text : texts)
    push_back(text);
}

TextList::TextList(const std::vector<std::string>& texts) {
  std::size_t bytes = 0;
  for (const std::string& text : texts)
    bytes += text.size();
  // Summing the sizes first lets both buffers be allocated once, so the copies never regrow them.
  reserve(texts.size(), bytes);
  for (const std::string& text : texts)
    push_back(text);
}

void TextList::push_back(std::string_view text) {
  // Throws before anything changes, so a full list stays as it was, and every end offset fits in
  // uint32.
  if (m_bytes.size() + text.size() > UINT32_MAX) throw std::length_error("TextList is full");
  m_bytes += text;
  m_ends.push_back(static_cast<std::uint32_t>(m_bytes.size()));
}

void TextList::reserve(std::size_t count, std::size_t bytes) {
  m_ends.reserve(count);
  m_bytes.reserve(bytes);
}

void TextList::clear() {
  m_bytes.clear();
  m_bytes.shrink_to_fit();
  m_ends.clear();
  m_ends.shrink_to_fit();
}

bool operator==(const TextList& a, const std::vector<std::string>& b) {
  // The size check comes first because three-argument std::equal reads b only as far as a's
  // length.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace sdcb
