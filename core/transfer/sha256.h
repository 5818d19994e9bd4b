#pragma once
// SHA-256 of the bytes a download writes, computed while they are written, so that a file in the
// download folder can later be proven to be the one the box sent. Uses the processor's SHA
// instructions where it has them (several times faster), the plain algorithm elsewhere.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace sdcb {

class Sha256 {
public:
  // Plain: the portable algorithm even where the instructions exist (to check one against the
  // other).
  enum class Method { Fastest, Plain };
  explicit Sha256(Method method = Method::Fastest);
  void reset();
  void add(const void* data, std::size_t size);
  // The digest of everything added since the last reset; the hash starts again afterwards.
  std::array<std::uint8_t, 32> finish();
  // finish() as 64 lower-case hex digits.
  std::string finishHex();

  // Whether this processor's SHA instructions are used.
  static bool usesShaInstructions();

private:
  void (*m_compress)(std::uint32_t*, const std::uint8_t*, std::size_t);
  std::array<std::uint32_t, 8> m_state{};
  std::array<std::uint8_t, 64> m_block{};
  std::size_t m_blockUsed = 0;
  std::uint64_t m_length = 0; // bytes added
};

std::string sha256Hex(const void* data, std::size_t size);

// The SHA-256 of a file's bytes, or nothing when it cannot be read to its end.
std::optional<std::string> sha256OfFile(const std::filesystem::path& path);

} // namespace sdcb
