/*
 * Keeps one server's entry states as an item array over one text buffer, indexed by an
 * open-addressed table of 64-bit slots with linear probing. addNew() appends without touching the
 * table, and index() then builds the table once; add() grows, probes and appends in one step.
 * Lookups miss items appended by addNew() until index() or a later add() rebuilds the table.
 */
#include "core/ledger/entry_states.h"

#include <algorithm>
#include <functional>

namespace sdcb {
namespace {

std::uint64_t hashOf(std::string_view text) {
  return std::hash<std::string_view>{}(text);
}

constexpr std::uint64_t kTagMask = 0xffffffff00000000ull;

} // namespace

// Walks forward from the hash's low bits, wrapping through mask, until it meets an empty slot or a
// slot whose tag and text both match. An empty slot is a miss and is returned as the place to
// insert. The table must be non-empty and its size a power of two.
std::size_t EntryStates::probe(std::string_view entry, std::uint64_t hash, bool& found) const {
  const std::size_t mask = m_slots.size() - 1;
  const std::uint64_t tag = hash & kTagMask;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint64_t value = m_slots[slot];
    if (value == 0) {
      found = false;
      return slot;
    }
    if ((value & kTagMask) == tag && entryOf(m_items[(value & ~kTagMask) - 1]) == entry) {
      found = true;
      return slot;
    }
  }
}

// Rounds up to a power of two, at least 16: asking for 40 slots goes 16, 32, 64. It rebuilds
// unless the table is already big enough and already holds every item.
void EntryStates::grow(std::size_t slotCount) {
  std::size_t size = 16;
  while (size < slotCount)
    size *= 2;
  if (size <= m_slots.size() && m_indexed == m_items.size()) return;
  if (size > m_slots.size())
    m_slots.assign(size, 0);
  else
    std::fill(m_slots.begin(), m_slots.end(), 0);
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    const std::uint64_t hash = hashOf(entryOf(m_items[i]));
    bool found = false;
    m_slots[probe(entryOf(m_items[i]), hash, found)] = (hash & kTagMask) | (i + 1);
  }
  m_indexed = m_items.size();
}

void EntryStates::reserve(std::size_t count) {
  m_items.reserve(count);
  // Entries of a card are about 50 bytes, their local names about 30.
  m_text.reserve(count * 80);
  grow(count * 2);
}

void EntryStates::index() {
  // At most half full, so that probe runs stay short.
  grow(m_items.size() * 2);
}

void EntryStates::addNew(std::string_view entry, EntryState::Kind kind, std::string_view localName,
                         std::uint64_t length, std::string_view reason, int failures) {
  Item item;
  item.kind = kind;
  item.length = length;
  item.failures = failures;
  // Offsets, not pointers, because appending to m_text may move its bytes.
  item.entryAt = m_text.size();
  item.entryLength = static_cast<std::uint32_t>(entry.size());
  m_text += entry;
  const std::string_view second = kind == EntryState::Kind::Fetched ? localName : reason;
  item.nameAt = m_text.size();
  item.nameLength = static_cast<std::uint32_t>(second.size());
  m_text += second;
  m_items.push_back(item);
}

bool EntryStates::add(std::string_view entry, EntryState::Kind kind, std::string_view localName,
                      std::uint64_t length, std::string_view reason, int failures) {
  // Grows before probing so that the returned slot stays valid; this also indexes any items that
  // addNew() appended earlier.
  grow((m_items.size() + 1) * 2);
  const std::uint64_t hash = hashOf(entry);
  bool found = false;
  const std::size_t slot = probe(entry, hash, found);
  if (found) return false;
  addNew(entry, kind, localName, length, reason, failures);
  m_slots[slot] = (hash & kTagMask) | m_items.size();
  m_indexed = m_items.size();
  return true;
}

std::size_t EntryStates::indexOf(std::string_view entry) const {
  if (m_slots.empty()) return m_items.size();
  bool found = false;
  const std::size_t slot = probe(entry, hashOf(entry), found);
  // A miss returns size(), and so does any lookup made before a table exists.
  return found ? (m_slots[slot] & ~kTagMask) - 1 : m_items.size();
}

EntryState EntryStates::stateOf(const Item& item) const {
  const std::string_view second(m_text.data() + item.nameAt, item.nameLength);
  EntryState state;
  state.kind = item.kind;
  if (item.kind == EntryState::Kind::Fetched) {
    state.localName = second;
    state.length = item.length;
  } else {
    state.reason = second;
    state.failures = item.failures;
  }
  return state;
}

std::optional<EntryState> EntryStates::find(std::string_view entry) const {
  const std::size_t index = indexOf(entry);
  if (index == m_items.size()) return std::nullopt;
  return stateOf(m_items[index]);
}

std::optional<EntryState> EntryStates::InOrder::find(std::string_view entry) {
  const auto& items = m_states.m_items;
  // When the listing follows the items' order, the entry after the last hit matches here and no
  // hash is computed.
  std::size_t index = m_next;
  if (index >= items.size() || m_states.entryOf(items[index]) != entry)
    index = m_states.indexOf(entry);
  if (index == items.size()) return std::nullopt;
  m_next = index + 1;
  return m_states.stateOf(items[index]);
}

} // namespace sdcb
