// Card downloads decided and recorded by the download folder's ledger: twins of one name from
// several cameras each arrive once, under a name that stays theirs; a second run asks the server
// for nothing it has; files from before the ledger are taken only when they can only be that
// entry's; an unusable ledger is put aside without touching a downloaded file.
#include "core/ledger/ledger.h"
#include "core/transfer/sha256.h"
#include "net/card_copy.h"
#include "platform/web_copy.h"
#include "support/sim_process.h"
#include "tests/platform/web_copy_test_support.h"

#include "net/http_engine.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace sdcb;
using namespace sdcb::webcopytest;

namespace {

const std::string kCam0 = "/mnt/sd/2015_04_14/0/rec_0001.avi";
const std::string kCam1 = "/mnt/sd/2015_04_14/1/rec_0001.avi";
const std::string kCam2 = "/mnt/sd/2015_04_14/2/rec_0001.avi";
const std::string kOther = "/mnt/sd/2015_04_14/3/rec_0002.avi";

class LedgerCopy : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
    // Camera 0 and 1 recorded files of one name and one length; camera 2 one of another length.
    card[kCam0] = "camera zero!";
    card[kCam1] = "camera one!!";
    card[kCam2] = "two";
    card[kOther] = QByteArray(300000, 'o');
    for (const auto& [entry, bytes] : card)
      ASSERT_TRUE(writeFile(sim.cardDir() + QString::fromStdString(entry).mid(4), bytes));
    for (const auto& [entry, bytes] : card)
      listing.push_back(entry);
    folder = tmp.filePath("downloads");
  }

  // Downloads the entries as a Download does, with the whole card as the listing.
  WebCopyResult download(const std::vector<std::string>& entries) {
    std::vector<std::string_view> chosen(entries.begin(), entries.end());
    const CardCopy copy =
        cardCopy({sim.origin().toStdString(), sim.user(), sim.password(), folder, ListingMode::Avi,
                  tmp.filePath("SDCardBrowser"), tmp.filePath("SDCardBrowser.ini")},
                 chosen, &listing);
    WebCopy web(&network);
    web.ShowDialog = false;
    web.setCopy(copy.items, copy.settings);
    Recorder rec(web);
    const int id = web.ThreadExecute();
    EXPECT_TRUE(rec.waitDone(id));
    return rec.result(id);
  }

  int gets(const std::string& entry) const {
    return sim.accessLog().count(QByteArray(" GET ") + entry.c_str() + " ");
  }

  // Every entry the ledger holds is in its own file, byte for byte, under the digest recorded.
  void expectLedgerMatchesFiles(std::size_t rows) {
    LedgerOpen opened = Ledger::open(folder.toStdString());
    ASSERT_TRUE(opened.ledger) << opened.error;
    const std::vector<FileRow> all = opened.ledger->all();
    EXPECT_EQ(all.size(), rows);
    std::set<std::string> names;
    for (const FileRow& row : all) {
      const QString path = folder + "/" + QString::fromStdString(row.localName);
      EXPECT_EQ(readFile(path), card[row.entry]) << row.entry;
      EXPECT_EQ(row.sha256, sha256OfFile(path.toStdString()).value_or("")) << row.entry;
      EXPECT_EQ(row.length, std::uint64_t(card[row.entry].size()));
      EXPECT_EQ(row.server, sim.origin().toStdString());
      EXPECT_TRUE(names.insert(row.localName).second) << "one file per entry";
    }
  }

  SimProcess sim{{}, 0};
  HttpEngine network;
  QTemporaryDir tmp;
  QString folder;
  std::map<std::string, QByteArray> card;
  TextList listing;
};

// Camera 1's file fetched first; the next run asks for cameras 0, 1 and 2: camera 0's file of the
// same name and length is fetched, not taken for camera 1's, and so is camera 2's; a third run
// fetches nothing, and every name stays with its entry.
TEST_F(LedgerCopy, TwinsAcrossCamerasArriveOnceEachUnderStableNamesOverRuns) {
  WebCopyResult first = download({kCam1});
  EXPECT_TRUE(first.failures.isEmpty());
  WebCopyResult second = download({kCam0, kCam1, kCam2, kOther});
  EXPECT_TRUE(second.failures.isEmpty());
  EXPECT_EQ(second.alreadyThere, QList<int>{1});
  for (const std::string& entry : {kCam0, kCam1, kCam2, kOther})
    EXPECT_EQ(gets(entry), 1) << entry;
  QStringList names = QDir(folder).entryList(QDir::Files);
  names.sort();
  EXPECT_EQ(names,
            (QStringList{"rec_0001 (2).avi", "rec_0001 (3).avi", "rec_0001.avi", "rec_0002.avi"}));
  EXPECT_EQ(readFile(folder + "/rec_0001.avi"), card[kCam1]) << "the first one keeps its name";
  expectLedgerMatchesFiles(4);

  WebCopyResult third = download({kCam0, kCam1, kCam2, kOther});
  EXPECT_TRUE(third.failures.isEmpty());
  EXPECT_EQ(third.alreadyThere, (QList<int>{0, 1, 2, 3}));
  for (const std::string& entry : {kCam0, kCam1, kCam2, kOther})
    EXPECT_EQ(gets(entry), 1) << entry << ": asked for once in three runs";
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);
  expectLedgerMatchesFiles(4);
}

// Files from before the ledger: one whose name only one entry of the listing has, with the
// announced length, is taken for it and recorded with its digest; one whose name twins share is
// never taken for either, and stays as it is.
TEST_F(LedgerCopy, AFileFromBeforeIsTakenOnlyWhenItsNameAndLengthCanOnlyBeTheEntrys) {
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(writeFile(folder + "/rec_0002.avi", card[kOther]));
  ASSERT_TRUE(writeFile(folder + "/rec_0001.avi", card[kCam0]));
  const WebCopyResult result = download({kCam0, kOther});
  EXPECT_TRUE(result.failures.isEmpty());
  EXPECT_EQ(result.alreadyThere, QList<int>{1});
  EXPECT_EQ(gets(kOther), 0);
  EXPECT_EQ(gets(kCam0), 1);
  EXPECT_EQ(readFile(folder + "/rec_0001.avi"), card[kCam0]) << "left as it was";
  EXPECT_EQ(readFile(folder + "/rec_0001 (2).avi"), card[kCam0]);
  expectLedgerMatchesFiles(2);
}

// A ledger that is no database is kept aside under another name, the user is told once, and the
// run goes on with a new one; the file already downloaded is taken again, untouched.
TEST_F(LedgerCopy, AnUnusableLedgerIsPutAsideAndNoDownloadedFileIsTouched) {
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(writeFile(folder + "/rec_0002.avi", card[kOther]));
  ASSERT_TRUE(writeFile(folder + "/.sdcardbrowser-ledger.sqlite", "not a database at all"));
  const WebCopyResult result = download({kOther});
  EXPECT_TRUE(result.failures.isEmpty());
  EXPECT_EQ(result.alreadyThere, QList<int>{0});
  ASSERT_EQ(result.notices.size(), 1);
  EXPECT_TRUE(result.notices[0].contains(".sdcardbrowser-ledger.sqlite"))
      << result.notices[0].toStdString();
  const QStringList aside = QDir(folder).entryList({".sdcardbrowser-ledger.sqlite.corrupt-*"},
                                                   QDir::Files | QDir::Hidden);
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(readFile(folder + "/" + aside[0]), "not a database at all");
  EXPECT_EQ(readFile(folder + "/rec_0002.avi"), card[kOther]);
  expectLedgerMatchesFiles(1);
}

// A recording that failed is remembered with its reason until it is fetched.
TEST_F(LedgerCopy, AFailureIsRememberedUntilTheEntryIsFetched) {
  const std::string missing = "/mnt/sd/2015_04_14/3/rec_0404.avi";
  WebCopyResult result = download({missing});
  ASSERT_EQ(result.failures.size(), 1);
  {
    LedgerOpen opened = Ledger::open(folder.toStdString());
    ASSERT_TRUE(opened.ledger);
    const auto failure = opened.ledger->failure(sim.origin().toStdString(), missing);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->reason.find("404"), std::string::npos) << failure->reason;
    EXPECT_EQ(failure->count, 1);
  }
  card[missing] = "late";
  ASSERT_TRUE(writeFile(sim.cardDir() + QString::fromStdString(missing).mid(4), "late"));
  result = download({missing});
  EXPECT_TRUE(result.failures.isEmpty());
  LedgerOpen opened = Ledger::open(folder.toStdString());
  ASSERT_TRUE(opened.ledger);
  EXPECT_FALSE(opened.ledger->failure(sim.origin().toStdString(), missing));
  EXPECT_TRUE(opened.ledger->find(sim.origin().toStdString(), missing));
}

} // namespace
