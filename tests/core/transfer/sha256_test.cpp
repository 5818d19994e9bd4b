/*
 * Checks the SHA-256 hasher against fixed digests with both its Fastest and Plain methods. It also
 * checks that bytes fed in pieces, the one-shot sha256Hex helper and sha256OfFile all agree with
 * hashing the whole input at once. Each Sha256 object is filled with add and then read once with
 * finishHex. A file that does not exist gives std::nullopt instead of a digest.
 */
#include "core/transfer/sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace sdcb {
namespace {

// Pairs an input with the lowercase hex text that finishHex must return for it.
struct Known {
  std::string input;
  const char* digest;
};

std::vector<Known> knownDigests() {
  return {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
}

TEST(Sha256, GivesTheKnownDigestsWithEitherMethod) {
  // Every case runs under both methods, so a mismatch between the two implementations fails with
  // the input's length in the message.
  for (const auto method : {Sha256::Method::Fastest, Sha256::Method::Plain}) {
    for (const Known& known : knownDigests()) {
      Sha256 hash(method);
      hash.add(known.input.data(), known.input.size());
      EXPECT_EQ(hash.finishHex(), known.digest) << known.input.size() << " bytes";
    }
  }
}

// Bytes arrive in pieces of any size: across the 55/56/64-byte edges of the padding, and split
// anywhere, the digest is that of the whole, and both methods agree.
TEST(Sha256, BytesInPiecesOfAnySizeGiveTheDigestOfTheWhole) {
  // The fixed seed keeps the random bytes and the piece sizes the same on every run.
  std::mt19937 random(7);
  std::string bytes(4096 + 17, '\0');
  for (char& c : bytes)
    c = static_cast<char>(random());
  // Lengths 0 to 300 cross the 55-, 56- and 64-byte padding edges several times over.
  for (std::size_t length = 0; length <= 300; ++length) {
    Sha256 plain(Sha256::Method::Plain);
    plain.add(bytes.data(), length);
    const std::string whole = plain.finishHex();
    Sha256 pieces;
    std::size_t at = 0;
    while (at < length) {
      // Pieces are 1 to 70 bytes long but never run past the end; for example at=290 with
      // length=300 takes at most 10.
      const std::size_t take = std::min<std::size_t>(length - at, 1 + random() % 70);
      pieces.add(bytes.data() + at, take);
      at += take;
    }
    ASSERT_EQ(pieces.finishHex(), whole) << length << " bytes";
  }
  Sha256 fast;
  fast.add(bytes.data(), bytes.size());
  EXPECT_EQ(fast.finishHex(), sha256Hex(bytes.data(), bytes.size()));
  EXPECT_EQ(sha256Hex(bytes.data(), bytes.size()), [&] {
    Sha256 plain(Sha256::Method::Plain);
    plain.add(bytes.data(), bytes.size());
    return plain.finishHex();
  }());
}

TEST(Sha256, AFileHashesAsItsBytesAndAMissingOneGivesNothing) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("sdcb-sha-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  // 3 MiB plus 5 bytes, so the file does not end on a mebibyte boundary.
  const std::string bytes(3 * (1 << 20) + 5, 'x');
  {
    std::ofstream out(folder / "f.avi", std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  EXPECT_EQ(sha256OfFile(folder / "f.avi"), sha256Hex(bytes.data(), bytes.size()));
  EXPECT_EQ(sha256OfFile(folder / "missing.avi"), std::nullopt);
  std::filesystem::remove_all(folder);
}

} // namespace
} // namespace sdcb
