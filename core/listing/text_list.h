#pragma once
// Many short texts in one buffer: a listing of a million entries costs two allocations, not one
// string object each.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace sdcb {

class TextList {
public:
  TextList() = default;
  TextList(std::initializer_list<std::string_view> texts);
  TextList(const std::vector<std::string>& texts); // NOLINT: a copy, gladly implicit

  std::size_t size() const { return m_ends.size(); }
  bool empty() const { return m_ends.empty(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t from = i == 0 ? 0 : m_ends[i - 1];
    return std::string_view(m_bytes).substr(from, m_ends[i] - from);
  }
  // The bytes of all texts together, for an estimate of the memory held.
  std::size_t byteCount() const { return m_bytes.size(); }

  void push_back(std::string_view text);
  void reserve(std::size_t count, std::size_t bytes);
  void clear();

  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;
    const_iterator() = default;
    const_iterator(const TextList* list, std::size_t i) : m_list(list), m_i(i) {}
    std::string_view operator*() const { return (*m_list)[m_i]; }
    const_iterator& operator++() {
      ++m_i;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++m_i;
      return before;
    }
    bool operator==(const const_iterator& other) const { return m_i == other.m_i; }

  private:
    const TextList* m_list = nullptr;
    std::size_t m_i = 0;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  friend bool operator==(const TextList& a, const TextList& b) {
    return a.m_bytes == b.m_bytes && a.m_ends == b.m_ends;
  }
  friend bool operator==(const TextList& a, const std::vector<std::string>& b);

private:
  std::string m_bytes;
  // Where each text ends in m_bytes; a page within the fetcher's cap stays far below 4 GiB.
  std::vector<std::uint32_t> m_ends;
};

} // namespace sdcb
