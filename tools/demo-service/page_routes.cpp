// The service's web pages: the desktop sign-in page that ends in the
// program's callback link, the desktop hand-off that turns the program's
// tokens into a web session, the workspace, and the account page.
#include <string>

#include "accounts.h"
#include "cases.h"
#include "platform/url/url.h"
#include "replies.h"
#include "routes.h"
#include "statuses.h"
#include "web_sessions.h"

namespace demo {

namespace {

// A single inline style block serves every page. The CSP that html_reply sets allows inline
// styles, and this block depends on that.
constexpr const char* kStyle = R"CSS(
body{font-family:"Noto Sans CJK SC","Noto Sans",sans-serif;margin:0;background:#f4f6fb;color:#1d2433}
header{background:#24305e;color:#fff;padding:16px 32px;display:flex;justify-content:space-between;align-items:center}
header h1{font-size:20px;margin:0} header span{opacity:.85}
main{max-width:960px;margin:24px auto;padding:0 24px}
.card{background:#fff;border-radius:12px;box-shadow:0 1px 4px rgba(0,0,0,.08);padding:20px 24px;margin-bottom:20px}
table{border-collapse:collapse;width:100%} th,td{text-align:left;padding:8px 10px;border-bottom:1px solid #e3e7f0}
th{font-size:13px;color:#5b6478} .zh{font-weight:600} .en{color:#5b6478;font-size:13px}
nav a,.button{display:inline-block;margin:4px 8px 4px 0;padding:8px 14px;border-radius:8px;background:#3c5bd8;
color:#fff;text-decoration:none;border:0;font-size:15px;cursor:pointer} nav a.quiet{background:#e3e7f0;color:#24305e}
label{display:block;margin:10px 0 4px} input{width:100%;max-width:360px;padding:8px;border:1px solid #c9cfdc;
border-radius:6px;font-size:15px} .error{color:#b3261e} .note{color:#5b6478;font-size:13px}
)CSS";

// title and header_right are escaped, but body goes in as it is. Every caller must escape any text
// it puts into body.
std::string page(std::string_view title, std::string_view header_right, const std::string& body) {
  return "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + html_escape(title) +
         "</title><meta name=\"viewport\" content=\"width=device-width\"><style>" + kStyle +
         "</style></head><body><header><h1>Veltrix</h1><span>" + html_escape(header_right) + "</span></header><main>" +
         body + "</main></body></html>";
}

// The form posts fields named email and password to action. The error paragraph appears only when
// error is non-empty.
std::string sign_in_form(std::string_view action, std::string_view button, std::string_view error) {
  std::string out = "<form method=\"post\" action=\"" + html_escape(action) + "\">";
  if (!error.empty()) out += "<p class=\"error\">" + html_escape(error) + "</p>";
  out += "<label for=\"email\">邮箱</label><input id=\"email\" name=\"email\" type=\"email\" autocomplete=\"username\" "
         "required><label for=\"password\">密码</label><input id=\"password\" name=\"password\" type=\"password\" "
         "autocomplete=\"current-password\" required><p><button class=\"button\" type=\"submit\">" +
         html_escape(button) + "</button></p></form>";
  return out;
}

std::string cases_table(State& state, const User& user) {
  // Lists at most the first 1000 cases from offset 0. There is no paging.
  const CasePage page = user_cases(state, user.id, 1000, 0);
  if (page.cases.empty()) return "<p>还没有案件。</p>";
  std::string out = "<table><thead><tr><th>回执号</th><th>表格</th><th>备注</th><th>当前状态</th><th>最近变化</th>"
                    "</tr></thead><tbody>";
  for (const auto& c : page.cases) {
    // An unknown status code falls back to the raw code in the Chinese cell and an empty English
    // cell.
    const CaseStatus* s = find_status(c.status_code);
    // A missing form type or nickname shows a dash. substr(0, 10) keeps the date part of an ISO
    // timestamp and returns shorter strings whole.
    out += "<tr><td>" + html_escape(c.receipt_number) + "</td><td>" + html_escape(c.form_type.value_or("—")) +
           "</td><td>" + html_escape(c.nickname.value_or("—")) + "</td><td><div class=\"zh\">" +
           html_escape(s ? s->text_zh : c.status_code) + "</div><div class=\"en\">" +
           html_escape(s ? s->text : "") + "</div></td><td>" + html_escape(c.last_changed_at.substr(0, 10)) +
           "</td></tr>";
  }
  return out + "</tbody></table>";
}

// The first two links use the desktop program's own URL scheme. The help link goes to
// other_origin, so it leaves the service's origin.
std::string workspace(State& state, const User& user) {
  std::string body = "<div class=\"card\"><h2>你好，" + html_escape(user.full_name) + "</h2><p class=\"note\">" +
                     html_escape(user.email) + " · 本地演示工作台</p><nav>"
                     "<a href=\"veltrix-desktop://assistant/settings\">桌面助手设置</a>"
                     "<a class=\"quiet\" href=\"veltrix-desktop://auth/signout\">退出桌面登录</a>"
                     "<a class=\"quiet\" href=\"" +
                     html_escape(state.other_origin) + "/help\">USCIS 处理时间说明（在浏览器中打开）</a></nav></div>";
  // The table follows the cases as they move: the page fetches it again.
  body += "<div class=\"card\"><h2>我的案件</h2><div id=\"cases\">" + cases_table(state, user) +
          "</div></div><script src=\"/workspace.js\"></script>";
  return page("Veltrix 工作台", user.email, body);
}

// Fetches the case table again every two seconds.
constexpr const char* kWorkspaceScript = R"JS(
setInterval(async () => {
  const reply = await fetch("/dashboard/cases", { cache: "no-store", credentials: "same-origin" });
  if (reply.ok) document.getElementById("cases").innerHTML = await reply.text();
}, 2000);
)JS";

// The callback link with the session in its fragment.
std::string callback_link(const TokenGrant& grant) {
  // The tokens travel in the fragment, which browsers do not send to any server. The pairs are
  // joined with serialize_form, so the receiver parses them like form fields.
  return "veltrix-desktop://auth/callback#" +
         platform::url::serialize_form({{"access_token", grant.access_token},
                                        {"refresh_token", grant.refresh_token},
                                        {"expires_in", std::to_string(grant.expires_in)},
                                        {"expires_at", std::to_string(grant.expires_at)},
                                        {"token_type", "bearer"}});
}

// The empty error from the GET handler leaves the error paragraph out.
std::string desktop_auth_page(std::string_view error) {
  return page("登录 Veltrix Desktop", "桌面登录",
              "<div class=\"card\"><h2>使用 Google 登录 Veltrix Desktop</h2><p class=\"note\">本地演示服务没有连接 "
              "Google：请用演示账号的邮箱和密码代替 Google 账号。登录后浏览器会把会话交回 Veltrix Desktop。</p>" +
                  sign_in_form("/desktop-auth", "使用 Google 继续（演示）", error) + "</div>");
}

std::string account_page(bool desktop, std::string_view error) {
  std::string body = "<div class=\"card\"><h2>Veltrix 账户</h2>";
  if (desktop) {
    body += "<p class=\"note\">本地演示服务不提供注册和找回密码；请使用演示账号。登录后回到 Veltrix Desktop "
            "即可用同一个账号登录。</p>";
  }
  // desktop=1 stays in the action URL, so a failed POST renders the desktop note again.
  body += sign_in_form(desktop ? "/auth?desktop=1" : "/auth", "登录网页工作台", error) + "</div>";
  return page("Veltrix 账户", "账户", body);
}

}  // namespace

void add_page_routes(httplib::Server& server, State& state) {
  // A 303 makes the browser follow with a GET.
  server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/dashboard", 303); });

  server.Get("/desktop-auth", [](const httplib::Request&, httplib::Response& res) {
    html_reply(res, 200, desktop_auth_page(""));
  });
  server.Post("/desktop-auth", [&state](const httplib::Request& req, httplib::Response& res) {
    // httplib merges query and form-body fields, and a missing field reads as an empty string.
    auto user = check_password(state, req.get_param_value("email"), req.get_param_value("password"));
    if (!user) return html_reply(res, 401, desktop_auth_page("邮箱或密码不正确。"));
    // The link is escaped for the href because its form-encoded parts contain '&'.
    const std::string link = callback_link(open_session(state, *user));
    html_reply(res, 200,
               page("回到 Veltrix Desktop", user->email,
                    "<div class=\"card\"><h2>已登录，正在回到 Veltrix Desktop</h2><p><a class=\"button\" href=\"" +
                        html_escape(link) +
                        "\">打开 Veltrix Desktop</a></p><p class=\"note\">如果浏览器没有打开程序：复制这个按钮的链接，"
                        "作为参数再启动一次 veltrix-desktop，程序会把它交给正在运行的那一个。</p></div>"));
  });

  server.Get("/desktop-session", [&state](const httplib::Request& req, httplib::Response& res) {
    // Each token must appear exactly once. With duplicates, get_param_value would quietly pick the
    // first one.
    const bool complete = req.get_param_value_count("access_token") == 1 &&
                          req.get_param_value_count("refresh_token") == 1 &&
                          req.get_param_value_count("expires_at") == 1;
    const std::string expires = req.get_param_value("expires_at");
    // expires_at must be all digits, for example "1700000000". Its value is not used any further
    // here.
    if (!complete || expires.empty() || expires.find_first_not_of("0123456789") != std::string::npos) {
      return html_reply(res, 400,
                        page("桌面会话无效", "", "<div class=\"card\"><h2>桌面会话无效</h2><p>地址需要 access_token、"
                                                 "refresh_token 和 expires_at 各一个。</p></div>"));
    }
    // Only the access token is verified. The refresh token is only checked for being present.
    auto user = verify_access_token(state, req.get_param_value("access_token"));
    if (!user) {
      return html_reply(res, 401,
                        page("桌面会话已过期", "", "<div class=\"card\"><h2>桌面会话已过期</h2><p>请在 Veltrix Desktop "
                                                   "中重新登录。</p></div>"));
    }
    // start_web_session writes to the same reply before the redirect is set.
    start_web_session(state, *user, res);
    res.set_header("Cache-Control", "no-store");
    // no-referrer keeps this URL, and the tokens in its query, out of Referer headers.
    res.set_header("Referrer-Policy", "no-referrer");
    // The 303 replaces the token-bearing URL with /dashboard.
    res.set_redirect("/dashboard", 303);
  });

  server.Get("/dashboard", [&state](const httplib::Request& req, httplib::Response& res) {
    auto user = web_session_user(state, req);
    if (!user) {
      return html_reply(res, 401,
                        page("Veltrix 工作台", "", "<div class=\"card\"><h2>请先登录</h2><p><a class=\"button\" "
                                                   "href=\"/auth\">登录网页工作台</a></p></div>"));
    }
    html_reply(res, 200, workspace(state, *user));
  });

  // Returns only the table fragment that the workspace script swaps in. A 401 is plain text, and
  // the script ignores it because reply.ok is false.
  server.Get("/dashboard/cases", [&state](const httplib::Request& req, httplib::Response& res) {
    auto user = web_session_user(state, req);
    if (!user) return text_reply(res, 401, "请先登录。");
    html_reply(res, 200, cases_table(state, *user));
  });

  server.Get("/workspace.js", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    // Served as JavaScript with nosniff, so it meets the pages' script-src 'self' policy.
    res.set_content(kWorkspaceScript, "text/javascript; charset=utf-8");
  });

  server.Get("/auth", [](const httplib::Request& req, httplib::Response& res) {
    html_reply(res, 200, account_page(req.get_param_value("desktop") == "1", ""));
  });
  server.Post("/auth", [&state](const httplib::Request& req, httplib::Response& res) {
    const bool desktop = req.get_param_value("desktop") == "1";
    auto user = check_password(state, req.get_param_value("email"), req.get_param_value("password"));
    if (!user) return html_reply(res, 401, account_page(desktop, "邮箱或密码不正确。"));
    // The session is set on the reply before the redirect, as in /desktop-session.
    start_web_session(state, *user, res);
    res.set_redirect("/dashboard", 303);
  });

  // The workspace reaches this page through other_origin, so it opens under a different host name
  // from the workspace.
  server.Get("/help", [](const httplib::Request&, httplib::Response& res) {
    html_reply(res, 200,
               page("USCIS 处理时间说明", "帮助",
                    "<div class=\"card\"><h2>USCIS 处理时间说明</h2><p>这是演示服务的外部帮助页：Veltrix Desktop "
                    "的主窗口把其他主机的链接交给系统浏览器打开。</p></div>"));
  });
}

}  // namespace demo
