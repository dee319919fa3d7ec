// The database client: its text rules, and its requests against the HTTPS stand-in on the
// loopback address (lists, paging, filtering, entities, downloads, time-out, size cap, refused
// schemes and names, certificates that must not be trusted).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "db_test_server.h"
#include "library/db_client.h"
#include "library/program_list.h"
#include "platform/error_output.h"

namespace vqtest {
namespace {

std::vector<std::string> Names(const std::vector<OnlineListRow>& rows) {
  std::vector<std::string> out;
  for (const OnlineListRow& r : rows) out.push_back(r.name);
  return out;
}

TEST(DbText, DownloadNamesRefuseWhatCannotBeAFileOfTheCache) {
  const struct {
    const char* url;
    const char* name;
  } cases[] = {
      {"https://h/files/Lead.pr4", "Lead.pr4"},
      {"https://h/files/Lead.pr4?ver=2#top", "Lead.pr4"},
      {"https://h/a/b#x/y", "b"},
      {"https://h/files/", ""},
      {"https://h/files/.", ""},
      {"https://h/files/..", ""},
      {"https://h/files/..?x=1", ""},
      {"https://h/files/a\x01"
       "b",
       ""},
      {"https://h/files/a\\b", ""},
      {"no-slash.pr4", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DownloadFileName(c.url), c.name) << c.url;
  EXPECT_EQ(DownloadFileName("https://h/" + std::string(255, 'n')),
            std::string(kSafeFileNameBytes, 'n'));
  EXPECT_EQ(DownloadFileName("https://h/" + std::string(256, 'n')), "");
}

TEST(DbText, NamesLosePathsAndControlsAndLogsLoseSecrets) {
  const struct {
    std::string in, title, file;
  } names[] = {
      {"a/../../../../x/escaped", "a/../../../../x/escaped", "a_____________x_escaped"},
      {"&#10;line&#27;esc&#127;del&#x85;nel", "line esc del nel", "line esc del nel"},
      {"..&#47;up&#8230;", "../up\u2026", "___up\u2026"},
      {".hidden", ".hidden", "_hidden"},
      {std::string(300, 'n'), std::string(300, 'n'), std::string(kSafeFileNameBytes, 'n')},
  };
  for (const auto& n : names) {
    EXPECT_EQ(HtmlTitleText(n.in), n.title) << n.in;
    EXPECT_EQ(SafeFileNamePart(n.title), n.file) << n.in;
  }
  // Names that never passed a title: raw control bytes, C1 controls and bytes that are no UTF-8.
  EXPECT_EQ(SafeFileNamePart("raw\x1b[31m\xc2\x9b\xff\xc3\xa9"), "raw_[31m__\u00e9");
  EXPECT_EQ(CleanRowText("raw\x1b[31m\xc2\x9b\xff\xc3\xa9"), "raw [31m \uFFFD\u00e9");
  const struct {
    const char* url;
    const char* logged;
  } urls[] = {
      {"https://user:secretpw@h.example/a?page=2", "https://h.example/a?page=2"},
      {"https://h/vqdatabase2/wp-json/jwt-auth/v1/token?password=pw",
       "https://h/vqdatabase2/wp-json/jwt-auth/v1/token"},
      {"https://h/x?access_token=abc&page=1#frag", "https://h/x?access_token=...&page=1"},
      {"https://h/x?Password=p&apikey=k", "https://h/x?Password=...&apikey=..."},
  };
  for (const auto& u : urls) EXPECT_EQ(LoggedUrl(u.url), u.logged);
}

TEST(DbText, TitlesIdsAndCuts) {
  EXPECT_EQ(HtmlTitleText("Bass &amp; Lead"), "Bass & Lead");
  EXPECT_EQ(HtmlTitleText("<b>Bold</b> &#8211;\n  One&#x21;"), "Bold \u2013 One!");
  EXPECT_EQ(HtmlTitleText("&lt;x&gt; &quot;q&quot; &unknown; &#0; a < b"),
            "<x> \"q\" &unknown; \uFFFD a < b");
  for (const char* id : {"0", "47", "1234567890"}) EXPECT_TRUE(IsDecimalId(id)) << id;
  for (const char* id : {"", "-1", "4 7", "12&status=draft", "0x10", "１"})
    EXPECT_FALSE(IsDecimalId(id)) << id;

  OnlineListRow row;
  std::string text = std::string(254, 'a') + "\u00e9z";  // the two-byte letter straddles byte 255
  CopyRowText(row.name, text);
  EXPECT_EQ(std::string(row.name), std::string(254, 'a'));
  EXPECT_TRUE(IsValidUtf8(row.name));
  EXPECT_FALSE(IsValidUtf8("\xc3"));
  EXPECT_FALSE(IsValidUtf8("\xed\xa0\x80"));  // a surrogate
}

class DbClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DbTestServer::Get().Ready())
      GTEST_SKIP() << "the HTTPS stand-in did not start (python3, openssl)";
  }
  DbClient Client() const { return DbClient(DbTestServer::Get().Options()); }
};

TEST_F(DbClientTest, CategoriesKeepTheirTaxonomyAndWellFormedIds) {
  DbClient::Page page = Client().Categories();
  ASSERT_TRUE(page.ok);
  EXPECT_EQ(page.items, 5u);
  EXPECT_EQ(Names(page.rows), (std::vector<std::string>{"Bass", "Leads"}));
  EXPECT_STREQ(page.rows[0].idOrUrl, "3");
  EXPECT_EQ(page.rows[0].flags[0], 1);
  EXPECT_EQ(page.rows[0].flags[1], 1);
  EXPECT_EQ(page.rows[0].flags[2], 0);
}

TEST_F(DbClientTest, PageItemsAreFilteredAndTitlesDecoded) {
  DbClient::Page page = Client().DbGetPages("3", 1);
  ASSERT_TRUE(page.ok);
  EXPECT_EQ(Names(page.rows),
            (std::vector<std::string>{"Bass & Lead", "Bold \u2013 One", "String id"}));
  EXPECT_STREQ(page.rows[2].idOrUrl, "33");
  DbClient::Page files = Client().DbGetMedia("200", 1);
  ASSERT_TRUE(files.ok);
  // Pictures and addresses that are not https never become rows.
  EXPECT_EQ(Names(files.rows),
            (std::vector<std::string>{"Zed", "abc", "ABD", "\u2026dots", "Abc"}));
  EXPECT_EQ(files.rows[0].flags[2], 1);
  EXPECT_EQ(std::string(files.rows[0].idOrUrl), DbTestServer::Get().Base() + "/files/Zed.pr4");
}

TEST_F(DbClientTest, RefusedRequestsAndDownloads) {
  DbClient c = Client();
  EXPECT_FALSE(c.DbGetPages("3&status=draft", 1).ok);  // ids are digits only
  EXPECT_FALSE(c.DbGetMedia("-1", 1).ok);
  EXPECT_EQ(c.Get("file:///etc/passwd", 100).status, 0);
  const std::string files = DbTestServer::Get().Base() + "/files/";
  EXPECT_EQ(c.DbDownload(files + "Good.pr4?x=1").substr(0, 7), " 244 \r\n");
  for (const char* bad : {"big.pr4", "to-http.pr4", "bad-utf8.pr4"})
    EXPECT_EQ(c.DbDownload(files + bad), "") << bad;
}

TEST_F(DbClientTest, UntrustedCertificatesAndWrongHostNamesAreRefused) {
  DbClientOptions other = DbTestServer::Get().Options();
  other.caFile = DbTestServer::Get().UntrustedCa();
  EXPECT_FALSE(DbClient(other).Categories().ok);
  DbClientOptions system = DbTestServer::Get().Options();
  system.caFile.clear();
  EXPECT_FALSE(DbClient(system).Categories().ok);
  DbClientOptions byName = DbTestServer::Get().Options();
  byName.baseUrl = "https://localhost:" + byName.baseUrl.substr(byName.baseUrl.rfind(':') + 1);
  EXPECT_FALSE(DbClient(byName).Categories().ok);  // the certificate names 127.0.0.1 only
}

TEST_F(DbClientTest, ASilentServerEndsAtTheTimeOut) {
  DbClientOptions o = DbTestServer::Get().Options();
  o.totalTimeoutMs = 1000;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(DbClient(o).DbGetPages("9", 1).ok);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
}

TEST_F(DbClientTest, LoginAcceptsOnlyTheExactDisplayName) {
  DbClient c = Client();
  DbClientOptions other = DbTestServer::Get().Options();
  other.caFile = DbTestServer::Get().UntrustedCa();
  const struct {
    const DbClient& client;
    const char* user;
    const char* password;
    DbLoginResult result;
    const char* failure;
  } cases[] = {
      {c, "xterces", "secret", DbLoginResult::kLoggedIn, ""},
      {c, "xterces", "wrong", DbLoginResult::kRefused, "HTTP status 403"},
      {c, "refused", "", DbLoginResult::kRefused, "HTTP status 403"},
      {c, "Mixed", "x", DbLoginResult::kRefused, ""},  // the service answers "mixed"
      // A redirect would carry the password to wherever it points.
      {c, "redirect", "anything", DbLoginResult::kFailed, "HTTP status 307"},
      {c, "broken", "x", DbLoginResult::kFailed, "HTTP status 500"},
      {DbClient(other), "xterces", "secret", DbLoginResult::kFailed, "certificate not accepted"},
  };
  testing::internal::CaptureStderr();
  for (const auto& k : cases) {
    std::string failure;
    EXPECT_EQ(k.client.DbLogin(k.user, k.password, &failure), k.result) << k.user;
    EXPECT_EQ(failure, k.failure) << k.user;
  }
  vq::platform::errorOutput().Flush(std::chrono::seconds(10));
  const std::string log = testing::internal::GetCapturedStderr();
  // Neither the password nor the token the reply carries reaches the log.
  for (const char* secret : {"secret", "wrong", "secret-token"})
    EXPECT_EQ(log.find(secret), std::string::npos) << log;
}

TEST_F(DbClientTest, FailuresSayWhatFailedAndFloodsAreCut) {
  DbClient c = Client();
  const std::string files = DbTestServer::Get().Base() + "/files/";
  DbClientOptions quick = DbTestServer::Get().Options();
  quick.totalTimeoutMs = 500;
  auto download = [&](const char* file) {
    std::string failure;
    c.DbDownload(files + file, &failure);
    return failure;
  };
  const struct {
    std::function<std::string()> run;
    const char* failure;
  } cases[] = {
      {[&] { return c.DbGetMedia("200", 1).failure; }, ""},
      {[&] { return DbClient(quick).DbGetPages("9", 1).failure; }, "time-out"},
      {[&] { return c.Get(DbTestServer::Get().Base() + "/nothing", 100).failure; }, "not found"},
      {[&] { return download("big.pr4"); }, "reply too large"},
      {[&] { return download("bad-utf8.pr4"); }, "not a program file"},
  };
  for (const auto& k : cases) EXPECT_EQ(k.run(), k.failure);

  DbClient::Page flood = c.DbGetPages("68", 1);
  EXPECT_TRUE(flood.ok);
  EXPECT_EQ(flood.rows.size(), static_cast<size_t>(kDbPageSize));
  DbClient::Page controls = c.DbGetPages("5", 1);
  ASSERT_EQ(controls.rows.size(), 1u);
  EXPECT_STREQ(controls.rows[0].name, "a b c d e f g h");
}

TEST(DbOptions, EnvironmentPointsTheClientElsewhere) {
  setenv(kDbBaseUrlVariable, "https://127.0.0.1:9/", 1);
  setenv(kDbCaFileVariable, "/tmp/ca.pem", 1);
  DbClientOptions o = DbClientOptions::FromEnvironment();
  EXPECT_EQ(o.baseUrl, "https://127.0.0.1:9");
  EXPECT_EQ(o.caFile, "/tmp/ca.pem");
  unsetenv(kDbBaseUrlVariable);
  unsetenv(kDbCaFileVariable);
  EXPECT_EQ(DbClientOptions::FromEnvironment().baseUrl, kDbDefaultBaseUrl);
}

}  // namespace
}  // namespace vqtest
