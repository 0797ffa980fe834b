/*
 * Tests the in-process server for bundled assets and the Content-Security-Policy helpers it uses.
 * The Table fixture Brotli-compresses each file, points key-sorted Asset entries at those bytes
 * and fills a Context with a base policy and script hashes. serve_local looks up a path,
 * decompresses the entry and returns a LocalResponse with status, content type, body and headers.
 * Separate tests cover rewriting the policy string and choosing a content type by extension.
 */
#include "shell/embed/local_server.h"

#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <algorithm>

#include "shell/embed/csp.h"

namespace shell {
namespace {

// A table over compressed copies of the given files, kept alive by `storage`.
struct Table {
  // Keys and compressed bytes are stored in pairs: entry i's key is storage[2i] and its data
  // storage[2i+1].
  std::vector<std::string> storage;
  Context context;

  Table(std::initializer_list<std::pair<std::string, std::string>> list) {
    std::vector<std::pair<std::string, std::string>> files(list);
    storage.reserve(files.size() * 2);
    for (const auto& [key, bytes] : files) {
      // The buffer starts at Brotli's worst-case size for this input, plus slack, and is then cut
      // to the size the encoder reports.
      std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
      std::size_t size = out.size();
      BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                            reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                            reinterpret_cast<std::uint8_t*>(out.data()));
      out.resize(size);
      storage.push_back(key);
      storage.push_back(std::move(out));
    }
    // Entries are made only after every string is stored, so no later push can move text an entry
    // points at.
    for (std::size_t i = 0; i < files.size(); ++i) {
      // Each entry also records the size of the uncompressed file.
      context.assets.entries.push_back(Asset{storage[2 * i], storage[2 * i + 1], files[i].second.size()});
    }
    std::sort(context.assets.entries.begin(), context.assets.entries.end(),
              [](const Asset& a, const Asset& b) { return a.key < b.key; });
    context.csp = "default-src 'self'; img-src 'self' data:";
    context.assets.script_hashes = {"'sha256-AAA'", "'sha256-BBB'"};
    // /index.html has one inline-script hash, /other.html has none, and other paths have no entry.
    context.assets.inline_hashes = {{"/index.html", {"'sha256-III'"}}, {"/other.html", {}}};
  }
};

std::string header(const LocalResponse& r, std::string_view name) {
  for (const auto& [k, v] : r.headers) {
    if (k == name) return v;
  }
  return "";
}

TEST(LocalServerTest, ServesFilesByExactPathIgnoringTheQuery) {
  // The webp body begins with a NUL byte, so the explicit length keeps all six bytes.
  Table t({{"/index.html", "<html></html>"}, {"/a/b.webp", std::string("\0RIFF\xff", 6)}, {"/x.json", "{}"}});
  struct Case {
    const char* path;
    int status;
    const char* type;
  } cases[] = {
      {"/a/b.webp", 200, "image/webp"},     {"/a/b.webp?v=1", 200, "image/webp"},
      {"/a/b.webp#frag", 200, "image/webp"}, {"/x.json", 200, "application/json"},
      {"/A/b.webp", 404, nullptr},          {"/a/b.WEBP", 404, nullptr},
      {"/a/b", 404, nullptr},               {"/a/b.webpx", 404, nullptr},
      {"/", 404, nullptr},                  {"", 404, nullptr},
  };
  // Lookup is exact and case-sensitive on the path, ignores any query or fragment, and finds
  // nothing for the root or an empty path.
  for (const auto& c : cases) {
    auto r = serve_local(t.context, c.path, "n");
    EXPECT_EQ(r.status, c.status) << c.path;
    if (c.type) {
      EXPECT_EQ(r.content_type, c.type) << c.path;
    }
  }
  EXPECT_EQ(serve_local(t.context, "/a/b.webp?v=2", "n").body, std::string("\0RIFF\xff", 6));
}

TEST(LocalServerTest, HtmlPagesGetThePolicyWithTheirScriptSources) {
  Table t({{"/index.html", "<html></html>"}, {"/other.html", "<p>"}, {"/app.js", "1"}});
  // For HTML, script-src lists 'self', the nonce for this request, the shared script hashes and
  // then the page's own inline hashes, added after the base policy.
  EXPECT_EQ(header(serve_local(t.context, "/index.html", "N1"), "Content-Security-Policy"),
            "default-src 'self'; img-src 'self' data:; script-src 'self' 'nonce-N1' 'sha256-AAA' 'sha256-BBB' "
            "'sha256-III'");
  EXPECT_EQ(header(serve_local(t.context, "/other.html?x", "N2"), "Content-Security-Policy"),
            "default-src 'self'; img-src 'self' data:; script-src 'self' 'nonce-N2' 'sha256-AAA' 'sha256-BBB'");
  // Responses that are not HTML carry no policy header.
  EXPECT_EQ(header(serve_local(t.context, "/app.js", "N3"), "Content-Security-Policy"), "");
  t.context.extend_csp = false;
  EXPECT_EQ(header(serve_local(t.context, "/index.html", "N4"), "Content-Security-Policy"),
            "default-src 'self'; img-src 'self' data:");
  t.context.headers = {{"X-Frame-Options", "DENY"}};
  // Headers from the context go on every response, not only on HTML.
  EXPECT_EQ(header(serve_local(t.context, "/app.js", "N5"), "X-Frame-Options"), "DENY");
}

TEST(LocalServerTest, ACorruptEntryIsAServerErrorNotGarbage) {
  Table t({{"/a.txt", "hello"}});
  // The stored bytes are replaced and the entry is pointed at them, so decompression fails and the
  // response is a 500 with no file content.
  t.storage[1] = "not brotli at all";
  t.context.assets.entries[0].compressed = t.storage[1];
  EXPECT_EQ(serve_local(t.context, "/a.txt", "n").status, 500);
}

TEST(CspTest, ScriptSourcesJoinAnExistingDirectiveOrFormANewOne) {
  EXPECT_EQ(with_script_sources("default-src 'self'", {"'a'"}), "default-src 'self'; script-src 'self' 'a'");
  EXPECT_EQ(with_script_sources("default-src 'self'; script-src 'self' https://x;", {"'a'", "'b'"}),
            "default-src 'self'; script-src 'self' https://x 'a' 'b'");
  // Directive names are matched without case but kept as written, empty segments and outer spaces
  // are dropped, and sources are added even after 'none'.
  EXPECT_EQ(with_script_sources("  img-src data: ;; SCRIPT-SRC 'none' ", {"'a'"}), "img-src data:; SCRIPT-SRC 'none' 'a'");
  // With no policy at all, the new directive holds only 'self'.
  EXPECT_EQ(with_script_sources("", {}), "script-src 'self'");
  // The nonce comes first, then the script hashes, then the inline hashes.
  EXPECT_EQ(page_script_sources("N", {"'h1'"}, {"'i1'"}), (std::vector<std::string>{"'nonce-N'", "'h1'", "'i1'"}));
}

TEST(ContentTypeTest, ByExtensionWithoutCase) {
  EXPECT_EQ(content_type_for("/a/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_for("/assets/main-x.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("/assets/main-x.CSS"), "text/css; charset=utf-8");
  EXPECT_EQ(content_type_for("/brand/mark.png?v=1"), "image/png");
  EXPECT_EQ(content_type_for("/logo.svg"), "image/svg+xml");
  EXPECT_EQ(content_type_for("/no-extension"), "application/octet-stream");
  // The extension comes only from the last path segment, so a dot in a directory name does not
  // count.
  EXPECT_EQ(content_type_for("/dir.d/file"), "application/octet-stream");
}

}  // namespace
}  // namespace shell
