// The head of an answer as the engine reads it from the server, line by line: which answer is
// the final one, what its length says, and what a hostile head cannot make of it.
#include "core/server/http_head.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sdcb {
namespace {

struct HeadCase {
  const char* name;
  std::vector<std::string> lines;
  bool complete;
  int status;
  std::string reason;
  // -1 in the table means no usable length: none was sent, the transfer is chunked, or the value
  // is not plain digits or is too long.
  std::int64_t contentLength;
  std::string etag; // the first ETag field, "" for none
};

// A 1xx answer is passed over and the head after it is read. Field names match in any case and
// values lose surrounding blanks. Chunked is found anywhere in Transfer-Encoding and in any case.
// The head ends at its first empty line, and lines after that change nothing. A status that is not
// three digits leaves status 0 and the head incomplete, though the reason is still kept.
const HeadCase kCases[] = {
    {"PlainAnswer",
     {"HTTP/1.1 200 OK\r\n", "Content-Length: 1500\r\n", "ETag: \"a1\"\r\n", "\r\n"},
     true,
     200,
     "OK",
     1500,
     "\"a1\""},
    {"ContinueThenTheAnswer",
     {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 206 Partial Content\r\n",
      "content-length: 7\r\n", "\r\n"},
     true,
     206,
     "Partial Content",
     7,
     ""},
    {"ChunkedIgnoresTheLengthBesideIt",
     {"HTTP/1.1 200 OK\r\n", "Transfer-Encoding: gzip, Chunked\r\n", "Content-Length: 99\r\n",
      "\r\n"},
     true,
     200,
     "OK",
     -1,
     ""},
    {"NoReasonPhrase", {"HTTP/2 401\r\n", "\r\n"}, true, 401, "", -1, ""},
    {"LengthThatIsNoPlainNumber",
     {"HTTP/1.1 200 OK\r\n", "Content-Length: +12\r\n", "\r\n"},
     true,
     200,
     "OK",
     -1,
     ""},
    {"LengthTooLongForAnyFile",
     {"HTTP/1.1 200 OK\r\n", "Content-Length: 1234567890123456789012\r\n", "\r\n"},
     true,
     200,
     "OK",
     -1,
     ""},
    {"StatusThatIsNoNumber", {"HTTP/1.1 2x0 OK\r\n", "\r\n"}, false, 0, "OK", -1, ""},
    {"StatusOfFourDigits", {"HTTP/1.1 2000 OK\r\n", "\r\n"}, false, 0, "OK", -1, ""},
    {"NoEmptyLineYet", {"HTTP/1.1 200 OK\r\n", "Content-Length: 5\r\n"}, false, 200, "OK", -1, ""},
    {"TrailersAfterTheHeadChangeNothing",
     {"HTTP/1.1 200 OK\r\n", "\r\n", "ETag: \"late\"\r\n", "\r\n"},
     true,
     200,
     "OK",
     -1,
     ""},
    {"FieldWithoutColonIsPassedOver",
     {"HTTP/1.1 200 OK\r\n", "garbage line\r\n", "ETAG:   \"x\"  \r\n", "\r\n"},
     true,
     200,
     "OK",
     -1,
     "\"x\""},
};

class ReadHead : public testing::TestWithParam<HeadCase> {};

TEST_P(ReadHead, TakesTheFinalAnswerAndReadsItsLengthStrictly) {
  const HeadCase& c = GetParam();
  HttpHeadReader reader;
  // take is expected to return true on exactly one line, the one that completes the head, and
  // never again for trailing lines.
  int completions = 0;
  for (const std::string& line : c.lines)
    completions += reader.take(line) ? 1 : 0;
  EXPECT_EQ(reader.complete(), c.complete);
  EXPECT_EQ(completions, c.complete ? 1 : 0);
  EXPECT_EQ(reader.head().status, c.status);
  EXPECT_EQ(reader.head().reason, c.reason);
  // The length is compared only for complete heads, since it is not expected to be settled before
  // the empty line.
  if (c.complete) {
    EXPECT_EQ(reader.head().contentLength, c.contentLength);
  }
  // The lookup by lowercase name finds both "ETag" and "ETAG", and gives "" when no such field
  // arrived.
  EXPECT_EQ(reader.head().field("etag"), c.etag);
}

INSTANTIATE_TEST_SUITE_P(Heads, ReadHead, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace sdcb
