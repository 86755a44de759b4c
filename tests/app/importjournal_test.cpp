// The import journal on real files: entries begun and completed, what reads
// as "may have been received", damaged lines, a journal that cannot be read
// or written, the lookup before an import and the operator's question.
#include "app/journal/importjournal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "app/journal/importjournalguard.h"
#include "app/journal/importjournalrecord.h"
#include "common/base/dialogs.h"
#include "common/base/sha256.h"
#include "common/base/strutils.h"
#include "common/logging/commonloggerkeeper.h"
#include "tests/common/base/linuxonly.h"
#include "tests/common/base/tempfolder.h"

namespace tai {
namespace {

using test::TempFolder;

// Client 7, company 11 and payroll 12 stay the same unless a test changes them, so two batches
// from here differ only in batch number and, when given, client number. The lookup test relies on
// that to vary one part of the key at a time.
TTavPayrollBatchDef Batch(int32_t prBatchNbr, int32_t clNbr = 7) {
  TTavPayrollBatchDef batch;
  batch.ClNbr = clNbr;
  batch.CustomClNbr = "HERON";
  batch.ClName = "Heron Restaurants";
  batch.CoNbr = 11;
  batch.CustomCoNbr = "101";
  batch.CoName = "Heron Grill";
  batch.PrNbr = 12;
  batch.PrBatchNbr = prBatchNbr;
  return batch;
}

// Only the name and the hash of the content go into the record. No file is created, so the paths
// the tests use need not exist.
TJournalFile File(const std::string& name, const std::string& content) { return {name, Sha256Hex(content)}; }

// Read in binary so that sizes and positions in the text are byte offsets in the file; the torn
// line below is cut by them. A file that cannot be opened reads as "".
std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes past the journal, as a foreign program would. The temporary stream closes at the end of
// the statement, so the text is in the file before the next read.
void AppendRaw(const std::string& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

// Each test gets a fresh folder and journal. The order of the members matters: the path is built
// from the folder and the journal from the path.
class ImportJournalTest : public ::testing::Test {
 protected:
  TempFolder dir;
  std::string path = dir / "data/tavlora-aloha-import/imports.journal";
  TImportJournal journal{path};
  const std::string server = "127.0.0.1:9943";
  const TJournalFile week = File("/home/clerk/aloha/extpay.101", "the week's records\r\n");
  const TJournalFile other = File("/home/clerk/aloha/extpay2.101", "other records\r\n");
};

TEST_F(ImportJournalTest, AnEntryIsOnDiskBeforeTheImportAndCompletedAfterTheAnswer) {
  TAI_LINUX_ONLY("file modes");
  EXPECT_TRUE(journal.Read().Entries.empty());  // no journal yet: nothing imported
  // The returned entry carries the Id by which Complete and Fail later tie the answer to this
  // record, so a caller has to keep it until the answer comes.
  const TJournalEntry begun = journal.Begin(server, Batch(2), {week, other}, 47);

  // Before the answer: one private line, and the entry may have been received.
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  // The mask drops the file type bits that st_mode also holds and leaves the permissions.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((dir / "data/tavlora-aloha-import").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  // Two files in one import still make one line: the files are part of the entry, not records of
  // their own.
  EXPECT_EQ(SplitLines(ReadAll(path)).size(), 1u);
  TJournalContents read = journal.Read();
  ASSERT_EQ(read.Entries.size(), 1u);
  // Nobody sets this state: it is how an entry reads while no answer record follows it.
  EXPECT_EQ(read.Entries[0].State, TJournalState::NoAnswer);
  EXPECT_TRUE(read.Entries[0].MayHaveBeenReceived());

  // 44 accepted and 3 rejected make up the 47 lines announced in Begin. The answer is merged into
  // the begun entry on reading, so there is still one entry afterwards.
  journal.Complete(begun, 44, 3);
  read = journal.Read();
  EXPECT_TRUE(read.Damaged.empty());
  ASSERT_EQ(read.Entries.size(), 1u);
  // A reference into the contents read above, so read must not be assigned again while entry is in
  // use.
  const TJournalEntry& entry = read.Entries[0];
  EXPECT_EQ(entry.Id, begun.Id);
  EXPECT_EQ(entry.When, begun.When);
  EXPECT_EQ(entry.When.size(), 19u);  // yyyy-mm-dd hh:nn:ss
  EXPECT_EQ(entry.Server, server);
  EXPECT_EQ(entry.ClNbr, 7);
  EXPECT_EQ(entry.ClientNumber, "HERON");
  EXPECT_EQ(entry.ClientName, "Heron Restaurants");
  EXPECT_EQ(entry.CoNbr, 11);
  EXPECT_EQ(entry.CompanyNumber, "101");
  EXPECT_EQ(entry.CompanyName, "Heron Grill");
  EXPECT_EQ(entry.Batch, 2);
  EXPECT_EQ(entry.PrNbr, 12);
  EXPECT_EQ(entry.Lines, 47);
  ASSERT_EQ(entry.Files.size(), 2u);
  EXPECT_EQ(entry.Files[0].Name, week.Name);
  EXPECT_EQ(entry.Files[0].SHA256, week.SHA256);
  EXPECT_EQ(entry.Files[1].Name, other.Name);
  EXPECT_EQ(entry.State, TJournalState::Answered);
  EXPECT_EQ(entry.Accepted, 44);
  EXPECT_EQ(entry.Rejected, 3);
  EXPECT_FALSE(entry.CompletedWhen.empty());
}

TEST_F(ImportJournalTest, NamesAndTextsOfEveryKindReadBackExactly) {
  // Blanks, the format's own signs, line breaks and other scripts in names,
  // company names and errors.
  const std::vector<std::string> texts = {"extpay 1.101", "a=b,c%d", "two\nlines\ttab", "Café Ñandú 東京",
                                          "TAIJ1 begin sum=0000000000000000", ""};
  // Each text serves as company name, file name and part of the error, so it passes through both
  // kinds of record, the begun one and the failed one.
  for (const std::string& text : texts) {
    TTavPayrollBatchDef batch = Batch(3);
    batch.CoName = text;
    const TJournalEntry begun = journal.Begin(server, batch, {{text, Sha256Hex(text)}}, 1);
    // The prefix keeps the error from being empty even for the empty text. True means that the
    // server may have received the import.
    journal.Fail(begun, "error: " + text, true);
  }
  const TJournalContents read = journal.Read();
  EXPECT_TRUE(read.Damaged.empty());
  ASSERT_EQ(read.Entries.size(), texts.size());
  // Entries come back in the order they were begun, which lets them be compared with the texts by
  // index.
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(read.Entries[i].CompanyName, texts[i]);
    ASSERT_EQ(read.Entries[i].Files.size(), 1u);
    EXPECT_EQ(read.Entries[i].Files[0].Name, texts[i]);
    EXPECT_EQ(read.Entries[i].Error, "error: " + texts[i]);
    EXPECT_EQ(read.Entries[i].State, TJournalState::Failed);
  }
  // Six texts give twelve lines, one for Begin and one for Fail each. A line break written as it
  // is, as in the third text, would raise the count.
  EXPECT_EQ(SplitLines(ReadAll(path)).size(), 2 * texts.size());
}

TEST_F(ImportJournalTest, DamagedLinesAreReportedAndSkippedAndTheRestIsRead) {
  const TJournalEntry first = journal.Begin(server, Batch(2), {week}, 47);
  journal.Complete(first, 47, 0);
  const TJournalEntry second = journal.Begin(server, Batch(3), {other}, 8);
  // A crash while the answer was written: its line torn off half way.
  const std::string before = ReadAll(path);
  journal.Complete(second, 8, 0);
  const std::string whole = ReadAll(path);
  // Keeps everything up to the second answer and half of that answer's bytes. The cut also takes
  // its line break, so the file ends in the middle of a line.
  const std::string torn = whole.substr(0, before.size() + (whole.size() - before.size()) / 2);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << torn;

  TJournalContents read = journal.Read();
  ASSERT_EQ(read.Damaged.size(), 1u);
  EXPECT_EQ(read.Damaged[0].Line, 4);
  EXPECT_NE(read.Damaged[0].Reason.find("damaged"), std::string::npos) << read.Damaged[0].Reason;
  ASSERT_EQ(read.Entries.size(), 2u);
  EXPECT_EQ(read.Entries[0].State, TJournalState::Answered);
  EXPECT_EQ(read.Entries[1].State, TJournalState::NoAnswer);  // its answer was lost with the line

  // The next record starts on a line of its own; a changed byte, a foreign
  // line and an answer to an unknown entry are reported by their numbers too.
  journal.Complete(second, 8, 0);
  std::string text = ReadAll(path);
  const size_t accepted = text.find("accepted=47");
  ASSERT_NE(accepted, std::string::npos);
  // "accepted=" is nine characters long, so offset 9 is the 4 and offset 10 the 7: 47 becomes 48.
  // The line keeps its length and form and still has to be noticed as changed.
  text[accepted + 10] = '8';
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  AppendRaw(path, "not a journal line\n");
  TJournalEntry unknown = first;
  unknown.Id = "0123456789abcdef";
  journal.Fail(unknown, "lost", true);

  read = journal.Read();
  ASSERT_EQ(read.Damaged.size(), 4u);
  EXPECT_EQ(read.Damaged[0].Line, 2);  // the changed answer
  EXPECT_EQ(read.Damaged[1].Line, 4);  // the torn one
  EXPECT_EQ(read.Damaged[2].Line, 6);
  EXPECT_NE(read.Damaged[2].Reason.find("not a record"), std::string::npos);
  EXPECT_EQ(read.Damaged[3].Line, 7);
  EXPECT_NE(read.Damaged[3].Reason.find("0123456789abcdef"), std::string::npos);
  ASSERT_EQ(read.Entries.size(), 2u);
  EXPECT_EQ(read.Entries[0].State, TJournalState::NoAnswer);
  EXPECT_EQ(read.Entries[1].State, TJournalState::Answered);
}

TEST_F(ImportJournalTest, AJournalThatCannotBeReadOrWrittenRaises) {
  // The data folder is a file: nothing was ever journaled, nothing can be.
  const std::string blocked = dir.Write("blocked", "a file\n");
  // A regular file stands where a parent folder should be. Reading treats this as no journal yet,
  // while writing has to raise.
  TImportJournal underFile(blocked + "/tavlora-aloha-import/imports.journal");
  EXPECT_TRUE(underFile.Read().Entries.empty());
  EXPECT_THROW(underFile.Begin(server, Batch(2), {week}, 1), EImportJournalError);
  try {
    // Begun a second time to look at the message. If nothing were thrown here the catch would be
    // passed over silently, so the EXPECT_THROW above is what demands the exception.
    underFile.Begin(server, Batch(2), {week}, 1);
  } catch (const EImportJournalError& e) {
    EXPECT_NE(e.Message().find("cannot be written"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find(underFile.Path()), std::string::npos);
  }
  // The journal is a folder: it cannot be read.
  std::filesystem::create_directories(dir / "folder/imports.journal");
  TImportJournal folder(dir / "folder/imports.journal");
  EXPECT_THROW(folder.Read(), EImportJournalError);
  // The lookup passes the failure on instead of finding nothing, since an empty result would read
  // as "never imported".
  EXPECT_THROW(folder.EarlierImports(server, Batch(2), {week}), EImportJournalError);
}

TEST_F(ImportJournalTest, EarlierImportsAreThoseOfTheFilesContentIntoThisBatchThatMayHaveArrived) {
  const TJournalEntry answered = journal.Begin(server, Batch(2), {week}, 47);
  journal.Complete(answered, 0, 47);                       // all rejected: still sent
  journal.Begin(server, Batch(4), {week}, 47);             // never answered
  const TJournalEntry failed = journal.Begin(server, Batch(5), {week}, 47);
  journal.Fail(failed, "The payroll server may have received the import", true);
  const TJournalEntry notSent = journal.Begin(server, Batch(6), {week}, 47);
  // False means that the server surely did not receive it, so this import into batch 6 must not
  // turn up in any lookup.
  journal.Fail(notSent, "Could not connect", false);
  journal.Begin(server, Batch(2), {other}, 8);

  // By content, whatever the file's name now.
  const TJournalFile renamed = {"/elsewhere/copy-of-week", week.SHA256};
  struct Case {
    std::string server;
    TTavPayrollBatchDef batch;
    std::vector<TJournalFile> files;
    size_t sameBatch, otherBatch;  // found in the batch, in another batch of its payroll
  };
  TTavPayrollBatchDef otherPayroll = Batch(7);
  otherPayroll.PrNbr = 13;
  // Of the week's four imports, those into batches 2, 4 and 5 may have arrived. Asked for batch 2,
  // that gives one in the same batch and two in others; asked for batch 6, none and three. Adding
  // the other file in the second row raises only the same batch's count, because that file also
  // went into batch 2.
  for (const Case& c : std::vector<Case>{{server, Batch(2), {renamed}, 1, 2},
                                         {"127.0.0.1:9943", Batch(2), {week, other}, 2, 2},
                                         {server, Batch(4), {week}, 1, 2},
                                         {server, Batch(5), {week}, 1, 2},
                                         {server, Batch(6), {week}, 0, 3},         // surely not received there
                                         {server, Batch(7), {week}, 0, 3},         // another batch of the payroll
                                         {server, otherPayroll, {week}, 0, 0},     // another payroll
                                         {server, Batch(2, 8), {week}, 0, 0},      // another client
                                         {"payroll.example:9943", Batch(2), {week}, 0, 0},  // another server
                                         {server, Batch(2), {File("new", "new records")}, 0, 0}}) {
    const TEarlierImports found = journal.EarlierImports(c.server, c.batch, c.files);
    EXPECT_EQ(found.SameBatch.size(), c.sameBatch)
        << c.server << " batch " << c.batch.PrBatchNbr << " client " << c.batch.ClNbr;
    EXPECT_EQ(found.OtherBatch.size(), c.otherBatch)
        << c.server << " batch " << c.batch.PrBatchNbr << " client " << c.batch.ClNbr;
    for (const TJournalEntry& entry : found.OtherBatch) EXPECT_NE(entry.Batch, c.batch.PrBatchNbr);
  }
}

// The entry is written only after one more look under the journal's lock:
// what the look raises refuses the entry, and nothing is written.
TEST_F(ImportJournalTest, TheLookUnderTheLockSeesTheJournalAsItIsAndCanRefuseTheEntry) {
  journal.Begin(server, Batch(2), {other}, 8);
  size_t seen = 0;
  // The look runs before the new entry is added: it sees the one entry begun above, not its own.
  journal.Begin(server, Batch(2), {week}, 47, [&](const TJournalContents& now) { seen = now.Entries.size(); });
  EXPECT_EQ(seen, 1u);
  EXPECT_THROW(journal.Begin(server, Batch(2), {week}, 47,
                             [](const TJournalContents&) { throw Exception("refused"); }),
               Exception);
  // The other file's entry and the week's first one; the refused one left no trace.
  EXPECT_EQ(journal.Read().Entries.size(), 2u);
}

// An "allowed" record names a damaged line by its number and the SHA-256 of
// its bytes: that line is still listed, marked allowed, and no longer held
// against an import. Anything else leaves it held, or holds a line of its own.
TEST_F(ImportJournalTest, AnAllowanceNamesOneDamagedLineByItsNumberAndBytes) {
  journal.Complete(journal.Begin(server, Batch(3), {other}, 8), 8, 0);
  const std::string torn = "TAIJ1 begin id=0123456789abcdef when=2026-12-16%2010:42:00 serv";
  AppendRaw(path, torn);  // line 3, without its line break
  TJournalContents read = journal.Read();
  ASSERT_EQ(read.Damaged.size(), 1u);
  EXPECT_EQ(read.Damaged[0].SHA256, Sha256Hex(torn));
  EXPECT_FALSE(read.Damaged[0].Allowed());

  const std::vector<TJournalDamage> recorded = journal.AllowDamaged(read.Damaged);
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_TRUE(journal.AllowDamaged(read.Damaged).empty());  // recorded once
  TJournalDamage changed = read.Damaged[0];
  changed.SHA256 = Sha256Hex("other bytes");
  EXPECT_TRUE(journal.AllowDamaged({changed}).empty());  // not the line the journal holds
  read = journal.Read();
  ASSERT_EQ(read.Damaged.size(), 1u);
  EXPECT_EQ(read.Damaged[0].Line, 3);
  EXPECT_FALSE(recorded[0].AllowedWhen.empty());
  EXPECT_EQ(read.Damaged[0].AllowedWhen, recorded[0].AllowedWhen);
  EXPECT_EQ(read.Entries.size(), 1u);
  EXPECT_TRUE(journal.EarlierImports(server, Batch(2), {week}).Damaged.empty());

  const std::string allowed = ReadAll(path);
  const std::string before = allowed.substr(0, allowed.find(torn));  // lines 1 and 2
  auto allowance = [](const std::string& line, const std::string& sha256) {
    TJournalRecord record{"allowed", {}};
    record.Add("when", "2026-12-16 10:42:05");
    record.Add("line", line);
    record.Add("sha256", sha256);
    return EncodeJournalRecord(record) + "\n";
  };
  std::string otherBytes = allowed;
  otherBytes.replace(otherBytes.find(torn), torn.size(), torn + "er=1");
  struct Case {
    std::string what, text;
    std::vector<int> held;  // the damaged lines held against an import
  };
  for (const Case& c : std::vector<Case>{
           {"the same number with other bytes", otherBytes, {3}},
           {"a line damaged later", allowed + "TAIJ1 answer id=", {5}},
           {"the allowance torn", allowed.substr(0, allowed.size() - 10), {3, 4}},
           {"an allowance of other bytes", before + torn + "\n" + allowance("3", Sha256Hex(torn + "x")), {3}},
           {"an allowance of another line", before + torn + "\n" + allowance("2", Sha256Hex(torn)), {3}},
           {"an allowance before the line", before + allowance("4", Sha256Hex(torn)) + torn, {4}},
           {"a line that is no number", allowed + allowance("three", Sha256Hex(torn)), {5}},
       }) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    std::vector<int> held;
    for (const TJournalDamage& damage : journal.EarlierImports(server, Batch(2), {week}).Damaged)
      held.push_back(damage.Line);
    EXPECT_EQ(held, c.held) << c.what;
    EXPECT_EQ(journal.Read().Entries.size(), 1u) << c.what;
  }
}

// The guard records the allowance the operator gives (the window's Yes, or
// --allow-damaged-journal), and only then: the same line then stops no
// import, a line damaged later does, and so does an allowed line whose bytes
// change before the entry is written.
TEST_F(ImportJournalTest, TheGuardRecordsTheAllowanceOfADamagedLineOnlyWhenItIsGiven) {
  TCommonLoggerKeeper keeper;
  ICommonLogger& logger = keeper.Logger();
  LogBlock block(logger, "Import");
  auto dialogs = std::make_shared<TScriptedDialogs>();
  struct Restore {
    std::shared_ptr<IDialogs> previous;
    ~Restore() { SetDialogs(previous); }
  } restore{SetDialogs(dialogs)};
  auto check = [&](TRepeatImport damaged) {
    return CheckImportJournal(logger, journal, server, Batch(2), {week}, {TRepeatImport::Again, damaged});
  };

  journal.Complete(journal.Begin(server, Batch(3), {other}, 8), 8, 0);
  AppendRaw(path, "TAIJ1 begin id=0123456789abcdef when=2026-12-16%2010:42:00 serv");  // line 3, torn
  const std::string torn = ReadAll(path);

  // Refused, or No to the window's question: nothing is recorded.
  EXPECT_THROW(check(TRepeatImport::Refuse), EImportRefusedByJournal);
  dialogs->answers = {false};
  EXPECT_THROW(check(TRepeatImport::Ask), EAbort);
  EXPECT_EQ(ReadAll(path), torn);

  // Yes: recorded at once, after the torn line, which stays as it was; the
  // line then neither asks nor refuses.
  dialogs->answers = {true};
  check(TRepeatImport::Ask);
  EXPECT_EQ(ReadAll(path).rfind(torn + "\nTAIJ1 allowed ", 0), 0u) << ReadAll(path);
  dialogs->shown.clear();
  EXPECT_NO_THROW(check(TRepeatImport::Ask));
  EXPECT_TRUE(dialogs->shown.empty());
  TJournalRecorder recorder(logger, journal, server, Batch(2), {week}, check(TRepeatImport::Refuse));
  EXPECT_NO_THROW(recorder.Sending({}, 47));  // line 5

  // A line damaged later refuses, naming itself alone.
  AppendRaw(path, "TAIJ1 answer id=");  // line 6
  try {
    check(TRepeatImport::Refuse);
    ADD_FAILURE() << "not refused";
  } catch (const EImportRefusedByJournal& e) {
    EXPECT_NE(e.Message().find("has a damaged line (line 6: "), std::string::npos) << e.Message();
  }

  // Allowed (--allow-damaged-journal), then changed before the entry is
  // written: under the lock it is another damaged line, which refuses.
  TJournalRecorder late(logger, journal, server, Batch(2), {week}, check(TRepeatImport::Again));
  std::string text = ReadAll(path);
  text.replace(text.find("TAIJ1 answer id=\n"), 16, "TAIJ1 answer id=9");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  try {
    late.Sending({}, 47);
    ADD_FAILURE() << "not refused";
  } catch (const EImportRefusedByJournal& e) {
    EXPECT_EQ(e.Reason(), EImportRefusedByJournal::TReason::Meanwhile);
    EXPECT_NE(e.Message().find("has a damaged line (line 6: "), std::string::npos) << e.Message();
  }
  EXPECT_EQ(ReadAll(path), text);
}

TEST_F(ImportJournalTest, TheQuestionNamesEachFileWithItsDateAndAnswer) {
  auto entry = [](std::vector<TJournalFile> files, TJournalState state, int accepted, int rejected,
                  const std::string& error = "") {
    TJournalEntry e;
    e.When = "2026-12-16 10:42:05";
    e.Batch = 9101;
    e.Files = std::move(files);
    e.State = state;
    e.Accepted = accepted;
    e.Rejected = rejected;
    e.Error = error;
    return e;
  };
  const TJournalFile f123 = {"/clerk/extpay.123", "aa"}, f124 = {"extpay.124", "bb"};
  struct Case {
    TJournalEntry earlier;
    std::vector<TJournalFile> files;
    std::string question;
  };
  const std::vector<Case> cases = {
      {entry({f123}, TJournalState::Answered, 11, 0), {f123},
       "extpay.123 was imported into batch 9101 on 2026-12-16 at 10:42: 11 check lines accepted. Import it again?"},
      {entry({f123}, TJournalState::Answered, 1, 0), {f123},
       "extpay.123 was imported into batch 9101 on 2026-12-16 at 10:42: 1 check line accepted. Import it again?"},
      {entry({f123}, TJournalState::Answered, 8, 3), {f123},
       "extpay.123 was imported into batch 9101 on 2026-12-16 at 10:42: 8 check lines accepted, 3 rejected. "
       "Import it again?"},
      {entry({f123}, TJournalState::Answered, 0, 11), {f123},
       "extpay.123 was imported into batch 9101 on 2026-12-16 at 10:42: all 11 check lines rejected. "
       "Import it again?"},
      {entry({f123, f124}, TJournalState::Answered, 20, 0), {f124, f123},
       "extpay.123 and extpay.124 were imported into batch 9101 on 2026-12-16 at 10:42: 20 check lines accepted. "
       "Import them again?"},
      {entry({f123}, TJournalState::NoAnswer, 0, 0), {f123},
       "extpay.123 was sent to batch 9101 on 2026-12-16 at 10:42: no answer was recorded, so the server may have "
       "received it. Import it again?"},
      {entry({f123}, TJournalState::Failed, 0, 0, "The connection was lost after it was sent."), {f123},
       "extpay.123 was sent to batch 9101 on 2026-12-16 at 10:42: the import failed (The connection was lost after "
       "it was sent), and the server may have received it. Import it again?"},
  };
  for (const Case& c : cases) EXPECT_EQ(RepeatImportQuestion({c.earlier}, c.files), c.question);

  // Two imports: each file by its latest one.
  TJournalEntry later = entry({f124}, TJournalState::Answered, 5, 0);
  later.When = "2026-12-17 08:05:00";
  EXPECT_EQ(RepeatImportQuestion({entry({f123, f124}, TJournalState::Answered, 20, 0), later}, {f123, f124}),
            "extpay.123 was imported into batch 9101 on 2026-12-16 at 10:42: 20 check lines accepted. "
            "extpay.124 was imported into batch 9101 on 2026-12-17 at 08:05: 5 check lines accepted. "
            "Import them again?");
  // The sentences alone, as import-all's summary names the earlier imports.
  EXPECT_EQ(EarlierImportsText({entry({f123, f124}, TJournalState::Answered, 20, 0), later}, {f123, f124}),
            "extpay.123 was imported into batch 9101 on 2026-12-16 at 10:42: 20 check lines accepted. "
            "extpay.124 was imported into batch 9101 on 2026-12-17 at 08:05: 5 check lines accepted.");
  EXPECT_EQ(EarlierImportsText({later}, {f123}), "");
}

TEST_F(ImportJournalTest, TheUsersJournalIsInTheXdgDataFolder) {
  TAI_LINUX_ONLY("the XDG folders");
  {
    // The block ends this setting before the same variable is changed again below.
    test::ScopedEnv data("XDG_DATA_HOME", dir / "xdg");
    EXPECT_EQ(TImportJournal::UserJournalPath(), dir / "xdg/tavlora-aloha-import/imports.journal");
  }
  // Without the variable the path falls back to .local/share under HOME, which also points into
  // the test's folder so that the user's own journal is not touched.
  test::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  test::ScopedEnv home("HOME", dir / "home");
  EXPECT_EQ(TImportJournal::OpenUserJournal()->Path(), dir / "home/.local/share/tavlora-aloha-import/imports.journal");
}

#ifdef _WIN32
TEST_F(ImportJournalTest, TheUsersJournalIsInTheLocalApplicationData) {
  // The folder is turned to backslashes first, because the expected paths below are joined with
  // backslashes and compared as text.
  const std::string local = Utf8FromPath(PathFromUtf8(dir / "Local").make_preferred());
  test::ScopedEnv data("LOCALAPPDATA", local);
  EXPECT_EQ(TImportJournal::UserJournalPath(), local + "\\tavlora-aloha-import\\imports.journal");
  EXPECT_EQ(TImportJournal::OpenUserJournal()->Path(), local + "\\tavlora-aloha-import\\imports.journal");
}
#endif

}  // namespace
}  // namespace tai
