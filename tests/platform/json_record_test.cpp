#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/record.h"

namespace json = platform::json;

namespace {

struct Inner {
  std::optional<std::string> full_name;
  static constexpr std::string_view json_name = "Inner";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() { return std::tuple{json::field("fullName", &Inner::full_name)}; }
};

struct Sample {
  std::string name;
  std::uint64_t count = 0;
  bool flag = false;
  std::optional<std::string> note;
  std::optional<Inner> inner;
  std::optional<json::Value> extra;
  std::vector<double> numbers;

  static constexpr std::string_view json_name = "Sample";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    using json::field;
    return std::tuple{field("name", &Sample::name),   field("count", &Sample::count),
                      field("flag", &Sample::flag),   field("note", &Sample::note),
                      field("inner", &Sample::inner), field("extra", &Sample::extra),
                      field("numbers", &Sample::numbers)};
  }
};

struct ObjectOnly {
  std::string id;
  static constexpr std::string_view json_name = "ObjectOnly";
  static constexpr auto json_fields() { return std::tuple{json::field("id", &ObjectOnly::id)}; }
};

constexpr const char* kGood = R"({"name":"a","count":5,"flag":true,"numbers":[1,2.5,-3]})";

TEST(JsonRecord, ReadsAnObjectWithOptionalsAbsent) {
  auto s = json::read<Sample>(kGood);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->name, "a");
  EXPECT_EQ(s->count, 5u);
  EXPECT_TRUE(s->flag);
  EXPECT_FALSE(s->note);
  EXPECT_FALSE(s->inner);
  EXPECT_FALSE(s->extra);
  EXPECT_EQ(s->numbers, (std::vector<double>{1, 2.5, -3}));
}

TEST(JsonRecord, AcceptanceTable) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      // white space around the one value
      {" \t\r\n{\"name\":\"a\",\"count\":0,\"flag\":false,\"numbers\":[]} \n", true},
      // unknown keys skipped whatever their value
      {R"({"x":{"y":[1,{"z":null}]},"name":"a","count":1,"flag":false,"numbers":[],"w":-1.5e3})", true},
      // optionals null read as absent
      {R"({"name":"a","count":1,"flag":false,"note":null,"inner":null,"extra":null,"numbers":[]})", true},
      // the largest u64
      {R"({"name":"a","count":18446744073709551615,"flag":false,"numbers":[]})", true},
      // a duplicated member; a duplicated unknown key is skipped like any
      {R"({"name":"a","name":"b","count":1,"flag":false,"numbers":[]})", false},
      {R"({"name":"a","count":1,"flag":false,"numbers":[],"inner":{"fullName":"x","fullName":"y"}})", false},
      {R"({"x":1,"x":2,"name":"a","count":1,"flag":false,"numbers":[]})", true},
      {R"({"x":{"k":1,"k":2},"name":"a","count":1,"flag":false,"numbers":[]})", true},
      // a skipped value must still be well-formed
      {R"({"x":tru,"name":"a","count":1,"flag":false,"numbers":[]})", false},
      {R"({"x":[1,],"name":"a","count":1,"flag":false,"numbers":[]})", false},
      {R"({"x":{"k" 1},"name":"a","count":1,"flag":false,"numbers":[]})", false},
      {R"({"x":"\q","name":"a","count":1,"flag":false,"numbers":[]})", false},
      {"{\"x\":\"\xff\",\"name\":\"a\",\"count\":1,\"flag\":false,\"numbers\":[]}", false},
      // numbers beyond double range or 64 bits: well-formed where skipped, refused where read
      {R"({"x":1e400,"y":[-1e400,{"z":123e99999}],"w":18446744073709551616,"name":"a","count":1,"flag":false,"numbers":[]})",
       true},
      {R"({"x":1e400,"y":01,"name":"a","count":1,"flag":false,"numbers":[]})", false},
      {R"({"name":"a","count":1e400,"flag":false,"numbers":[]})", false},
      {R"({"name":"a","count":1,"flag":false,"numbers":[2,-1e400]})", false},
      {R"({"name":"a","count":1,"flag":false,"note":1e400,"numbers":[]})", false},
      {R"({"name":"a","count":1,"flag":false,"inner":[1e400],"numbers":[]})", false},
      {R"({"name":"a","count":1,"flag":false,"extra":1e400,"numbers":[]})", true},
      // missing required key, null for a required value
      {R"({"name":"a","flag":false,"numbers":[]})", false},
      {R"({"name":null,"count":1,"flag":false,"numbers":[]})", false},
      // wrong JSON types
      {R"({"name":1,"count":1,"flag":false,"numbers":[]})", false},
      {R"({"name":"a","count":"1","flag":false,"numbers":[]})", false},
      {R"({"name":"a","count":1,"flag":0,"numbers":[]})", false},
      {R"({"name":"a","count":1,"flag":false,"note":5,"numbers":[]})", false},
      {R"({"name":"a","count":1,"flag":false,"numbers":["1"]})", false},
      // u64: sign, fraction, exponent, overflow
      {R"({"name":"a","count":-5,"flag":false,"numbers":[]})", false},
      {R"({"name":"a","count":-0,"flag":false,"numbers":[]})", false},
      {R"({"name":"a","count":1.5,"flag":false,"numbers":[]})", false},
      {R"({"name":"a","count":1.0,"flag":false,"numbers":[]})", false},
      {R"({"name":"a","count":1e3,"flag":false,"numbers":[]})", false},
      {R"({"name":"a","count":18446744073709551616,"flag":false,"numbers":[]})", false},
      // exactly one value
      {R"({"name":"a","count":1,"flag":false,"numbers":[]} {})", false},
      {R"({"name":"a","count":1,"flag":false,"numbers":[]}x)", false},
      {"", false},
      {"\xEF\xBB\xBF{\"name\":\"a\",\"count\":1,\"flag\":false,\"numbers\":[]}", false},
      // not an object
      {R"("a")", false},
      // array form: one value per field in declared order
      {R"(["a",1,true,null,["n"],{"k":1},[]])", true},
      {R"(["a",1,true,null,null,null])", false},
      {R"(["a",1,true,null,null,null,[],1])", false},
      {R"(["a",-1,true,null,null,null,[]])", false},
  };
  for (const Case& c : cases) {
    auto s = json::read<Sample>(c.text);
    EXPECT_EQ(s.has_value(), c.ok) << c.text << " -> " << (s ? "ok" : s.error());
  }
}

TEST(JsonRecord, ArrayFormOnlyWhereTheRecordAllowsIt) {
  EXPECT_TRUE(json::read<ObjectOnly>(R"({"id":"x"})"));
  EXPECT_FALSE(json::read<ObjectOnly>(R"(["x"])"));
  auto nested = json::read<Sample>(R"(["a",1,true,null,["Li"],null,[]])");
  ASSERT_TRUE(nested) << nested.error();
  EXPECT_EQ(nested->inner->full_name, "Li");
}

TEST(JsonRecord, ErrorTextsNameTheProblem) {
  EXPECT_EQ(json::read<ObjectOnly>(R"({})").error(), "missing field `id`");
  EXPECT_EQ(json::read<ObjectOnly>(R"({"id":"a","id":"b"})").error(), "duplicate field `id`");
  EXPECT_EQ(json::read<ObjectOnly>(R"({"id":5})").error(), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(json::read<ObjectOnly>(R"([])").error(), "invalid type: sequence, expected struct ObjectOnly");
  EXPECT_EQ(json::read<Sample>(R"(["a"])").error(), "invalid length 1, expected struct Sample with 7 elements");
}

TEST(JsonRecord, KeepsAnyValueAsRead) {
  auto s = json::read<Sample>(R"({"name":"a","count":1,"flag":false,"numbers":[],"extra":{"b":1,"a":[true,null]}})");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(json::dump(*s->extra), R"({"b":1,"a":[true,null]})");
}

// A number beyond double range is kept as null (its only JSON form once read
// as a double); an integer beyond 64 bits as the double nearest to it. The
// others keep their place and value.
TEST(JsonRecord, KeepsNumbersBeyondRangeSoundly) {
  struct Case {
    std::string text;
    const char* kept;
  } cases[] = {
      {"1e400", "null"},
      {" -1E+400 ", "null"},
      {R"([1,1e400,2.5,-123e99999,18446744073709551616,-0,3,1e-400])", "[1,null,2.5,null,1.8446744073709552e+19,-0.0,3,0.0]"},
      {R"({"1e400":"1e400","k\"1e400":[1e400],"n":-99999999999999999999})",
       R"({"1e400":"1e400","k\"1e400":[null],"n":-1e+20})"},
      {"[0.1e310,100e307,0.00001e314,100e306]", "[null,null,null,1e+308]"},
      {"[1.7976931348623157e308,0.000e999999,1" + std::string(309, '0') + "]", "[1.7976931348623157e+308,0.0,null]"},
  };
  for (const auto& c : cases) {
    auto v = json::parse(c.text);
    ASSERT_TRUE(v) << c.text << " " << v.error();
    EXPECT_EQ(json::dump(*v), c.kept) << c.text;
  }
  EXPECT_EQ(json::read<Sample>(R"({"name":"a","count":1,"flag":false,"numbers":[1e400]})").error(),
            "invalid type: number beyond the range of a double, expected f64");
  EXPECT_FALSE(json::parse("[1e400,1.]"));
}

// A "-0" that is an exponent is not the integer minus zero.
TEST(JsonRecord, ReadsExponentsOfMinusZero) {
  const std::pair<const char*, const char*> cases[] = {
      {"1e-0", "1.0"},
      {"[1.5E-0]", "[1.5]"},
      {R"({"x":2e-0})", R"({"x":2.0})"},
      {"[-0,1e-0,-0e-0,-0E-00,-0]", "[-0.0,1.0,-0.0,-0.0,-0.0]"},
  };
  for (const auto& [text, kept] : cases) {
    auto v = json::parse(text);
    ASSERT_TRUE(v) << text << " " << v.error();
    EXPECT_EQ(json::dump(*v), kept) << text;
  }
  auto s = json::read<Sample>(R"({"name":"a","count":1,"flag":false,"numbers":[2e-0,-1E-0]})");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->numbers, (std::vector<double>{2, -1}));
}

// A record read from text and one read from the text's parsed value (the
// path of command arguments) follow one rule: the same record, or the same
// failure.
TEST(JsonRecord, ReadsTheSameFromTextAndFromAParsedValue) {
  const char* cases[] = {
      kGood,
      R"(["a",1,true,"n",["Li"],{"k":[1e400]},[0.5]])",
      // numbers beyond double range: refused where a field reads them, kept
      // as null in an any-value member, skipped under an unknown key
      R"({"name":"a","count":1,"flag":false,"note":1e400,"numbers":[]})",
      R"({"name":"a","count":1,"flag":false,"numbers":[1,-1e400]})",
      R"({"name":"a","count":1e400,"flag":false,"numbers":[]})",
      R"({"name":"a","count":1,"flag":false,"inner":[1e400],"numbers":[]})",
      R"(["a",1,true,-1e400,null,null,[]])",
      R"({"name":"a","count":1,"flag":false,"extra":{"n":1e400},"numbers":[]})",
      R"({"name":"a","count":1,"flag":false,"x":1e400,"numbers":[]})",
      // integers beyond 64 bits, minus zero, and the other wrong types
      R"({"name":"a","count":18446744073709551616,"flag":false,"numbers":[]})",
      R"({"name":"a","count":-0,"flag":false,"numbers":[]})",
      R"({"name":"a","count":1,"flag":false,"numbers":[18446744073709551616,-0]})",
      R"({"note":5,"name":1,"count":1,"flag":false,"numbers":[]})",
      R"({"name":"a","count":1,"flag":false})",
      R"(["a",1,true,null,null,null])",
      R"("a")",
  };
  for (const char* text : cases) {
    auto from_text = json::read<Sample>(text);
    auto value = json::parse(text);
    ASSERT_TRUE(value) << text << " " << value.error();
    auto from_value = json::from_value<Sample>(*value);
    ASSERT_EQ(from_text.has_value(), from_value.has_value())
        << text << " -> " << (from_text ? "read" : from_text.error()) << " / "
        << (from_value ? "read" : from_value.error());
    if (from_text) {
      EXPECT_EQ(json::write(*from_text), json::write(*from_value)) << text;
    } else {
      EXPECT_EQ(from_text.error(), from_value.error()) << text;
    }
  }
  EXPECT_EQ(json::from_value<Sample>(*json::parse(R"({"name":"a","count":1,"flag":false,"note":1e400,"numbers":[]})"))
                .error(),
            "invalid type: number beyond the range of a double, expected a string");
}

// Objects of many keys keep their order, and a key given twice among them
// is found: the first repeat in the text is the one named.
TEST(JsonRecord, ManyKeysKeepTheirOrderAndRepeatsAreFound) {
  std::string text = "{";
  std::string expected = "{";
  for (int i = 0; i < 200; ++i) {
    const std::string member = "\"k" + std::to_string((i * 37) % 200) + "\":" + std::to_string(i);
    text += (i ? "," : "") + member;
    expected += (i ? "," : "") + member;
  }
  auto v = json::parse(text + "}");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(json::dump(*v), expected + "}");
  EXPECT_EQ(json::parse(text + R"(,"k9":0,"k3":0})").error(), "duplicate field `k9`");
  EXPECT_EQ(json::parse(R"({"k3":0,"k9":0,"k9":1,"k3":1})").error(), "duplicate field `k9`");
  EXPECT_EQ(json::parse("[" + text + R"(,"k150":0}])").error(), "duplicate field `k150`");
}

// One bound for every document, however the depth is reached.
TEST(JsonRecord, DepthBound) {
  auto nested = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
  auto with_extra = [](const std::string& extra) {
    return R"({"name":"a","count":1,"flag":false,"numbers":[],"extra":)" + extra + "}";
  };
  auto with_skipped = [](const std::string& skipped) {
    return R"({"name":"a","count":1,"flag":false,"numbers":[],"skipped":)" + skipped + "}";
  };
  auto around = [](std::size_t n, const std::string& open, const std::string& inner, const std::string& close) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += open;
    out += inner;
    for (std::size_t i = 0; i < n; ++i) out += close;
    return out;
  };
  const std::size_t bound = json::MAX_DEPTH;
  EXPECT_EQ(bound, 512u);
  // At the bound, whatever the innermost value (an empty container is a
  // level of its own); one more is refused.
  const std::string too_deep = "invalid JSON: The JSON document was too deep (too many nested objects and arrays)";
  for (const auto& [open, close] : {std::pair{"[", "]"}, std::pair{"{\"a\":", "}"}}) {
    for (const auto& [inner, levels] : {std::pair{"1", bound}, std::pair{"\"s\"", bound}, std::pair{"[]", bound - 1},
                                        std::pair{"{}", bound - 1}}) {
      EXPECT_TRUE(json::parse(around(levels, open, inner, close))) << open << inner;
      auto deeper = json::parse(around(levels + 1, open, inner, close));
      ASSERT_FALSE(deeper) << open << inner;
      EXPECT_EQ(deeper.error(), too_deep) << open << inner;
    }
  }
  EXPECT_TRUE(json::parse(nested(bound)));
  EXPECT_FALSE(json::parse(nested(bound + 1)));
  EXPECT_FALSE(json::parse(nested(100'000)));
  // Past the bound only in one branch, or after a long flat start.
  EXPECT_FALSE(json::parse("[[]," + nested(bound) + "]"));
  EXPECT_TRUE(json::parse("[" + std::string(4000, ' ') + "1," + nested(bound - 1) + "]"));
  auto at_bound = json::read<Sample>(with_extra(nested(bound - 1)));
  ASSERT_TRUE(at_bound) << at_bound.error();
  EXPECT_EQ(json::dump(*at_bound->extra), nested(bound - 1));
  auto copy = *at_bound;  // copies and destroys the deepest value there can be
  EXPECT_EQ(copy.extra, at_bound->extra);
  EXPECT_TRUE(json::read<Sample>(with_skipped(nested(bound - 1))));
  for (const std::string& text : {with_extra(nested(bound)), with_skipped(nested(bound)),
                                  with_extra(nested(100'000)), with_skipped(nested(100'000))}) {
    EXPECT_FALSE(json::read<Sample>(text));
  }
}

// JSON allows any \u escape; half of a surrogate pair reads as U+FFFD, from
// a document and in a record alike.
TEST(JsonRecord, UnpairedSurrogateEscapesReadAsReplacementCharacters) {
  const std::string fffd = "\uFFFD";
  const struct {
    std::string escaped;
    std::string text;
  } cases[] = {
      {R"(a\ud83d)", "a" + fffd},
      {R"(\ude00b)", fffd + "b"},
      {R"(\ud83d\ude00)", "\U0001F600"},             // a pair stays one character
      {R"(\uD83D\uDE00)", "\U0001F600"},
      {R"(\ude00\ud83d)", fffd + fffd},              // the wrong order is no pair
      {R"(\ud83d\ud83d\ude00)", fffd + "\U0001F600"},  // the second high one pairs
      {R"(\ud83d\u0041)", fffd + "A"},
      {R"(\ud83d\n)", fffd + "\n"},
      {R"(\\ud83d)", "\\ud83d"},                      // an escaped backslash, no escape
      {R"(\udbff\udfff)", "\U0010FFFF"},
  };
  for (const auto& c : cases) {
    auto value = json::parse("[\"" + c.escaped + "\"]");
    ASSERT_TRUE(value) << c.escaped << ": " << value.error();
    EXPECT_EQ((*value)[0], c.text) << c.escaped;
    auto record = json::read<ObjectOnly>(R"({"id":")" + c.escaped + R"(","other":")" + c.escaped + R"("})");
    ASSERT_TRUE(record) << c.escaped << ": " << record.error();
    EXPECT_EQ(record->id, c.text) << c.escaped;
  }
  // Beside a number beyond 64 bits, and still checked: a bad escape stays refused.
  auto both = json::parse(R"(["\ud83d",18446744073709551616])");
  ASSERT_TRUE(both) << both.error();
  EXPECT_EQ((*both)[0], fffd);
  EXPECT_TRUE((*both)[1].is_number_float());
  EXPECT_FALSE(json::parse(R"(["\ud83d\uZZZZ"])"));
  EXPECT_FALSE(json::parse(R"(["\ud83d)"));
  EXPECT_FALSE(json::parse(R"(["\ud83d", ])"));
}

TEST(JsonRecord, WritesCompactInDeclaredOrderWithNulls) {
  Sample s;
  s.name = "q\"\\\b\t\n\f\r\x01\x1f\x7f 案件";
  s.count = 18446744073709551615u;
  s.inner = Inner{};
  EXPECT_EQ(json::write(s),
            "{\"name\":\"q\\\"\\\\\\b\\t\\n\\f\\r\\u0001\\u001f\x7f 案件\",\"count\":18446744073709551615,"
            "\"flag\":false,\"note\":null,\"inner\":{\"fullName\":null},\"extra\":null,\"numbers\":[]}");
}

TEST(JsonRecord, RoundTrips) {
  auto s = json::read<Sample>(R"({"numbers":[0.5],"flag":true,"count":7,"name":"n","note":"x","inner":{}})");
  ASSERT_TRUE(s);
  auto again = json::read<Sample>(json::write(*s));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(json::write(*again), json::write(*s));
}

}  // namespace
