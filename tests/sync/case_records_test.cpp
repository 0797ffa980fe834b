/*
 * Checks how DesktopCasesResponse is read from JSON by json::read and how a parsed reply becomes a
 * list result through case_list_result and a sync summary through case_sync_summary. Each reply is
 * parsed whole. One bad case, a duplicate key, trailing text, or a count that is not a plain
 * non-negative integer fails the entire read. The list result is checked byte for byte after
 * json::write, and it is compared with the sync summary, whose case counts come from different
 * sources. The last test feeds read_api_error_body into message_text, which picks one text field
 * out of an error reply.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/json/record.h"
#include "sync/case_records.h"
#include "sync/case_summary.h"

namespace json = platform::json;

namespace veltrix {
namespace {

// Each row pairs a raw body with whether the read must succeed. The array rows show a reply or a
// case may be positional. A ten-slot case array passes, while a one-element case array fails.
TEST(CaseRecords, ReplyAcceptanceTable) {
  struct Case {
    const char* body;
    bool ok;
  };
  const Case cases[] = {
      {R"({"cases":[],"caseCount":0,"limit":1000,"offset":0,"hasMore":false})", true},
      {" {\"cases\":[],\"caseCount\":0,\"limit\":1000,\"offset\":0,\"hasMore\":false,\"dataUpdatedAt\":null}\r\n", true},
      {R"({"cases":[{"receiptNumber":"A","x":{"deep":[1,2]}}],"caseCount":1,"limit":1,"offset":0,"hasMore":false,"y":[]})", true},
      // array forms, for the reply and for a case inside an object
      {R"([[["A",null,null,null,null,null,null,null,null,null]],1,1000,0,false,"t"])", true},
      {R"({"cases":[["A",null,null,null,null,null,null,null,true,["N"]]],"caseCount":1,"limit":1,"offset":0,"hasMore":false})", true},
      {R"({"cases":[["A"]],"caseCount":1,"limit":1,"offset":0,"hasMore":false})", false},
      // a case without receiptNumber fails the whole reply
      {R"({"cases":[{"receiptNumber":"A"},{"nickname":"B"}],"caseCount":2,"limit":1000,"offset":0,"hasMore":false})", false},
      {R"({"cases":[{"receiptNumber":null}],"caseCount":1,"limit":1000,"offset":0,"hasMore":false})", false},
      {R"({"cases":[],"caseCount":-1,"limit":1000,"offset":0,"hasMore":false})", false},
      {R"({"cases":[],"caseCount":1.5,"limit":1000,"offset":0,"hasMore":false})", false},
      {R"({"cases":[],"caseCount":1e2,"limit":1000,"offset":0,"hasMore":false})", false},
      {R"({"cases":[],"caseCount":"3","limit":1000,"offset":0,"hasMore":false})", false},
      {R"({"cases":[],"caseCount":18446744073709551616,"limit":1000,"offset":0,"hasMore":false})", false},
      {R"({"cases":[],"caseCount":0,"limit":1000,"offset":0})", false},
      {R"({"cases":[],"caseCount":0,"caseCount":0,"limit":1000,"offset":0,"hasMore":false})", false},
      {R"({"cases":[],"caseCount":0,"limit":1000,"offset":0,"hasMore":false} x)", false},
      {R"({"cases":[{"receiptNumber":"A","isTerminal":"no"}],"caseCount":1,"limit":1,"offset":0,"hasMore":false})", false},
      {"<html>oops</html>", false},
      {"", false},
  };
  // The body is streamed into the failure message so a broken row can be found in the log.
  for (const Case& k : cases) {
    EXPECT_EQ(json::read<DesktopCasesResponse>(k.body).has_value(), k.ok) << k.body;
  }
}

// Null and absent optionals both read as empty. An empty beneficiary object still yields a present
// beneficiary, whose fields are all empty.
TEST(CaseRecords, OptionalsAndBeneficiary) {
  auto r = json::read<DesktopCasesResponse>(
      R"({"cases":[{"receiptNumber":"A","isTerminal":null,"beneficiary":null},{"receiptNumber":"B","beneficiary":{}},
          {"receiptNumber":"C","beneficiary":{"fullName":"Li"},"isTerminal":false}],
          "caseCount":3,"limit":1000,"offset":0,"hasMore":false})");
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->data_updated_at);
  EXPECT_FALSE(r->cases[0].is_terminal);
  EXPECT_FALSE(r->cases[0].beneficiary);
  ASSERT_TRUE(r->cases[1].beneficiary);
  EXPECT_FALSE(r->cases[1].beneficiary->full_name);
  EXPECT_EQ(r->cases[2].beneficiary->full_name, "Li");
  EXPECT_EQ(r->cases[2].is_terminal, false);
}

// The written list gives every known case key, with null for absent ones. It drops unknown keys
// such as extra, and replaces limit, offset and hasMore with limitReached. limitReached is true
// because offset 0 plus 2 received cases is below caseCount 7. The reply has no dataUpdatedAt, so
// the byte-wise largest lastChangedAt is used. Case A's value wins because at the first differing
// byte its '9' sorts above B's '1'.
TEST(CaseRecords, ListResultWritesEveryKeyAndDropsUnknownOnes) {
  auto reply = json::read<DesktopCasesResponse>(
      R"({"cases":[{"receiptNumber":"A","extra":1,"beneficiary":{},"lastChangedAt":"2025-9-30"},
                   {"receiptNumber":"B","lastChangedAt":"2025-10-01"}],
          "caseCount":7,"limit":1000,"offset":0,"hasMore":false})");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(json::write(case_list_result(*reply)),
            R"({"cases":[{"receiptNumber":"A","nickname":null,"formType":null,"currentStatus":null,)"
            R"("currentStatusZh":null,"statusCode":null,"lastChangedAt":"2025-9-30","receivedDate":null,)"
            R"("isTerminal":null,"beneficiary":{"fullName":null}},{"receiptNumber":"B","nickname":null,)"
            R"("formType":null,"currentStatus":null,"currentStatusZh":null,"statusCode":null,)"
            R"("lastChangedAt":"2025-10-01","receivedDate":null,"isTerminal":null,"beneficiary":null}],)"
            R"("caseCount":7,"limitReached":true,"dataUpdatedAt":"2025-9-30"})");
  // sync reports the cases received, list the service's total
  EXPECT_EQ(case_sync_summary(*reply).case_count, 2u);
}

// The rows fix the fallback order for dataUpdatedAt. A string from the reply wins, even an empty
// one. Only null falls back to the latest lastChangedAt, and with no lastChangedAt either it is
// written as null.
TEST(CaseRecords, ListResultDataUpdatedAt) {
  struct Case {
    const char* reply;
    const char* written;
  };
  const Case cases[] = {
      {R"({"cases":[{"receiptNumber":"A","lastChangedAt":"z"}],"caseCount":1,"limit":9,"offset":0,"hasMore":false,"dataUpdatedAt":"s"})",
       R"("dataUpdatedAt":"s"})"},
      {R"({"cases":[{"receiptNumber":"A","lastChangedAt":"z"}],"caseCount":1,"limit":9,"offset":0,"hasMore":false,"dataUpdatedAt":""})",
       R"("dataUpdatedAt":""})"},
      {R"({"cases":[{"receiptNumber":"A","lastChangedAt":"z"}],"caseCount":1,"limit":9,"offset":0,"hasMore":false,"dataUpdatedAt":null})",
       R"("dataUpdatedAt":"z"})"},
      {R"({"cases":[{"receiptNumber":"A"}],"caseCount":1,"limit":9,"offset":0,"hasMore":false,"dataUpdatedAt":null})",
       R"("dataUpdatedAt":null})"},
  };
  for (const Case& k : cases) {
    auto reply = json::read<DesktopCasesResponse>(k.reply);
    ASSERT_TRUE(reply) << reply.error();
    const std::string written = json::write(case_list_result(*reply));
    // Only the tail is compared because dataUpdatedAt is the last key written.
    EXPECT_TRUE(written.ends_with(k.written)) << written;
  }
}

// The rows show details winning over hint, and hint or message each winning over error. An empty
// message is kept, not skipped, and a null one counts as absent. In the array form, slot two is
// read as the message. A wrongly typed field, a duplicate key, errorKind alone, or a body that is
// neither an object nor that array gives nullopt.
TEST(CaseRecords, ErrorBodyMessageText) {
  struct Case {
    const char* body;
    std::optional<std::string> message;
  };
  const Case cases[] = {
      {R"({"error":"e","message":"m"})", "m"},
      {R"({"error":"e"})", "e"},
      {R"({"hint":"h","error":"e"})", "h"},
      {R"({"details":"d","hint":"h","error":"e"})", "d"},
      {R"({"message":"","error":"e"})", ""},
      {R"({"errorKind":"landing_page"})", std::nullopt},
      {R"({"message":null,"error":"e"})", "e"},
      {R"(["e",null,"m",null,null])", "m"},
      {R"({"message":5,"error":"e"})", std::nullopt},  // wrong type: no body
      {R"({"message":"a","message":"b"})", std::nullopt},
      {"<html>500</html>", std::nullopt},
      {"", std::nullopt},
      {"[1,2]", std::nullopt},
      {"\"text\"", std::nullopt},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(message_text(read_api_error_body(k.body)), k.message) << k.body;
  }
}

}  // namespace
}  // namespace veltrix
