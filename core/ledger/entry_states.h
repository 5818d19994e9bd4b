#pragma once
// What the ledger knows of every entry of one server, for deciding and showing a whole listing
// at once. Once loaded, a million entries are looked up in tens of milliseconds: the names sit
// in one buffer and the index is a flat table, instead of a node and three strings per entry.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdcb {

// One entry's state. The views point into the EntryStates it came from.
struct EntryState {
  enum class Kind { Fetched, Failed };
  Kind kind = Kind::Fetched;
  std::string_view localName; // Fetched: the file that holds it
  std::uint64_t length = 0;   // Fetched: its recorded length
  std::string_view reason;    // Failed: why it failed last
  int failures = 0;           // Failed: how many times in a row
};

class EntryStates {
public:
  // Nothing when the ledger knows nothing of the entry: a new one.
  std::optional<EntryState> find(std::string_view entry) const;

  // Looks a whole listing up. A card lists its files sorted, as the ledger gives its rows, so
  // each lookup first tries the entry after the one found last, and hashes only when that fails.
  class InOrder {
  public:
    explicit InOrder(const EntryStates& states) : m_states(states) {}
    std::optional<EntryState> find(std::string_view entry);

  private:
    const EntryStates& m_states;
    std::size_t m_next = 0;
  };
  std::size_t size() const { return m_items.size(); }
  bool empty() const { return m_items.empty(); }

  void reserve(std::size_t count);
  // Adds the entry unless it is there already; false when it was.
  bool add(std::string_view entry, EntryState::Kind kind, std::string_view localName,
           std::uint64_t length, std::string_view reason, int failures);

private:
  friend class Ledger;
  // For rows known to be unique: appended without the index, which index() then builds once.
  void addNew(std::string_view entry, EntryState::Kind kind, std::string_view localName,
              std::uint64_t length, std::string_view reason, int failures);
  void index();

  struct Item {
    std::uint64_t entryAt = 0;
    std::uint64_t nameAt = 0;
    std::uint64_t length = 0;
    std::uint32_t entryLength = 0;
    std::uint32_t nameLength = 0; // Fetched: the local name; Failed: the reason
    int failures = 0;
    EntryState::Kind kind = EntryState::Kind::Fetched;
  };
  // A slot holds the item's index + 1 in its low half (0: empty) and the upper half of the
  // entry's hash, so that most probes that miss never touch the item.
  std::size_t probe(std::string_view entry, std::uint64_t hash, bool& found) const;
  void grow(std::size_t slotCount);
  std::size_t indexOf(std::string_view entry) const; // size() when not there
  EntryState stateOf(const Item& item) const;
  std::string_view entryOf(const Item& item) const {
    return {m_text.data() + item.entryAt, item.entryLength};
  }

  std::string m_text;
  std::vector<Item> m_items;
  std::vector<std::uint64_t> m_slots;
  std::size_t m_indexed = 0; // items [0, m_indexed) are in m_slots
};

} // namespace sdcb
