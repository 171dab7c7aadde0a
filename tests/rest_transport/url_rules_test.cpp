// The URL and settings rules of the REST client, and the small pure pieces of the transport: status
// texts and checks, the response dump, header and cookie lines, timeouts and bounds.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "libresthelper/attempt_timeout.hpp"
#include "libresthelper/basic_authentication_provider.hpp"
#include "libresthelper/check_status.hpp"
#include "libresthelper/exceptions.hpp"
#include "libresthelper/received_answer.hpp"
#include "libresthelper/request_lines.hpp"
#include "libresthelper/settings.hpp"
#include "libresthelper/status_reason.hpp"
#include "tests/rest_transport/rest_test_support.hpp"
#include "tests/support/expect_error.hpp"

namespace {

using namespace korvel::probekit::libresthelper;
using korvel::probekit::libdeadline::deadline;
using test_support::expect_error;

TEST(url_rules, hosts) {
    EXPECT_EQ(url("https", "[fe80::1]", 443).host, "fe80::1");
    EXPECT_EQ(url("https", "", 443).host, "");
    expect_error<exceptions::invalid_url>([] { url("https", "[FE80::1]"); },
                                          "URL [FE80::1] could not be parsed.");
    EXPECT_THROW(url("https", "[fe80::1"), exceptions::invalid_url);
    EXPECT_THROW(url("https", std::string(2000, 'a')), exceptions::invalid_url);
}

TEST(url_rules, authorities) {
    const struct {
        std::string authority;
        std::string user, password, host;
        std::optional<std::uint16_t> port;
    } rows[] = {
        {"user@plc", "user", "", "plc", std::nullopt},
        {"plc:", "", "", "plc", std::nullopt},
        {"admin:s3cret@[fe80::1]:443", "admin", "s3cret", "fe80::1", 443},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.authority);
        const auto parsed = url::from_authority("https", row.authority);
        EXPECT_EQ(parsed.user, row.user);
        EXPECT_EQ(parsed.password, row.password);
        EXPECT_EQ(parsed.host, row.host);
        EXPECT_EQ(parsed.port, row.port);
    }
    expect_error<std::out_of_range>([] { url::from_authority("https", "plc:70000"); },
                                    "stoul argument out of range");
    expect_error<exceptions::invalid_url>([] { url::from_authority("https", "plc:80a"); },
                                          "URL plc:80a could not be parsed.");
    // The password of a text that does not parse is not quoted.
    expect_error<exceptions::invalid_url>([] { url::from_authority("https", "admin:s3cret@[FE80::1]"); },
                                          "URL admin:****@[FE80::1] could not be parsed.");
}

TEST(url_rules, rendering_and_a_base_url_of_scheme_host_and_port_only) {
    url full("https", "[fe80::1]", 443);
    full.user = "admin";
    full.password = "s3cret";
    full.path = "/api";
    full.query = "a=1";
    full.fragment = "top";
    EXPECT_EQ(to_string(full), "https://admin:s3cret@[fe80::1]:443/api?a=1#top");
    EXPECT_EQ(to_display_string(full), "https://admin:****@[fe80::1]:443/api?a=1#top");
    EXPECT_EQ(to_string(url("https", "plc")), "https://plc");

    url base("https", "plc", 443);
    base.path = "";
    EXPECT_NO_THROW(settings{base});
    base.user = "admin";
    base.password = "s3cret";
    base.path = "/";
    expect_error<exceptions::full_url_not_allowed>(
        [&] { settings{base}; },
        "Full url https://admin:****@plc:443/ cannot be accepted on rest client creation, please only use "
        "schema://host:port");
}

// The service container keys clients by their settings (sharing: tests/s7web).
TEST(rest_settings, equal_settings_are_equal_keys_whatever_their_order_and_other_credentials_differ) {
    const auto make = [](const char* password, std::initializer_list<const char*> header_order) {
        settings made(url("https", "plc", 443));
        for (const char* name : header_order) made.default_headers[name] = std::string("value of ") + name;
        made.authentication = std::make_shared<basic_authentication_provider>("admin", password);
        return made;
    };
    const settings one = make("pw", {"Accept", "X-A", "X-B"});
    const settings reordered = make("pw", {"X-B", "X-A", "Accept"});
    EXPECT_EQ(one, reordered);
    EXPECT_EQ(std::hash<settings>()(one), std::hash<settings>()(reordered));
    const settings other_credentials = make("other", {"Accept", "X-A", "X-B"});
    EXPECT_FALSE(one == other_credentials);
    EXPECT_NE(std::hash<settings>()(one), std::hash<settings>()(other_credentials));
}

TEST(basic_authentication, base64_of_user_colon_password) {
    // The last group padded with two (Aladdin's), with one, with none.
    EXPECT_EQ(base64_encode("fo"), "Zm8=");
    EXPECT_EQ(base64_encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(
        basic_authentication_provider("Aladdin", "open sesame").get_header("https://plc"),
        std::make_pair(std::string("Authorization"), std::string("Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==")));
}

TEST(status_texts, reasons_split_at_their_capitals) {
    EXPECT_EQ(status_reason(203), "Non Authoritative Information");
    EXPECT_EQ(status_reason(414), "URI Too Long");
    EXPECT_EQ(status_reason(505), "HTTP Version Not Supported");
    expect_error<std::invalid_argument>([] { status_reason(421); }, "The given status code is invalid:421");
    // For a message, a code without a name says its class; only 0 is no code at all.
    const std::pair<long, const char*> texts[] = {{0, "No response code received"},
                                                  {199, "Informational"},
                                                  {200, "Successful"},
                                                  {399, "Redirection"},
                                                  {421, "Client Error"},
                                                  {599, "Server Error"},
                                                  {600, "Unknown status code"},
                                                  {404, "Not Found"}};
    for (const auto& [status, text] : texts) EXPECT_EQ(status_reason_text(status), text) << status;
}

// The status is the cause; no body reaches a text, whatever it holds.
TEST(status_check, each_status_gives_its_outcome_with_the_status_and_no_body) {
    for (const long ok : {200L, 299L}) EXPECT_NO_THROW(check_status({ok, "", {}, {}})) << ok;
    const std::string body = "<html>secret-ish page</html>";
    const auto failing = [&body](long status, std::unordered_map<std::string, std::string> headers = {}) {
        return [status, headers, &body] { check_status({status, body, headers, {}}); };
    };
    expect_error<exceptions::authentication_failed>(
        failing(403),
        "The sensor could not authenticate against the server. Check your credentials in the device "
        "settings. (HTTP 403)");
    expect_error<exceptions::not_found>(
        failing(404), "The requested resource was not found on the remote server. (HTTP 404)");
    expect_error<exceptions::request_failed>(
        failing(101), "The sensor could not get a response from the server. 101 (Switching Protocols). ");
    expect_error<exceptions::request_failed>(
        failing(302, {{"location", "https://127.0.0.1:8443/login"}}),
        "The sensor could not get a response from the server. 302 (Found). (redirected to "
        "https://127.0.0.1:8443/login, not followed)");
    expect_error<exceptions::request_failed>(
        failing(399),
        "The sensor could not get a response from the server. 399 (Redirection). (redirected, "
        "not followed)");
    // A long location is quoted in part only.
    EXPECT_LT(rest_test::text_of<exceptions::request_failed>(
                  failing(301, {{"Location", "/" + std::string(100000, 'x')}}))
                  .size(),
              300u);
    try {
        check_status({404, body, {}, {}});
    } catch (const exceptions::exception& error) {
        EXPECT_EQ(error.cause(), "HTTP 404");
        EXPECT_EQ(error.get_message().cause(), " (HTTP 404)");
        EXPECT_EQ(error.get_message().identifier(), "#:libresthelper.error.not_found[]");
    }
}

TEST(response_dump, shows_status_headers_and_a_printable_body_or_its_hex) {
    response text_answer{
        200, "{\"grüße\": 1}\n", {{"Server", "plc"}, {"Content-Type", "application/json"}}, {}};
    EXPECT_EQ(to_string(text_answer),
              "200\nContent-Type: application/json\nServer: plc\nbody\n{\"grüße\": 1}\n");
    response binary_answer{500, std::string("\x00\x01\xfe", 3), {}, {}};
    EXPECT_EQ(to_string(binary_answer), "500\nbody (hex encoded):\n0001fe");
}

// A device decides how much it answers: the dump shows a few KiB and says how much there was, the
// limit exactly and one byte past it.
TEST(response_dump, is_bounded_and_says_the_whole_size) {
    EXPECT_EQ(to_string({200, std::string(4096, 'x'), {}, {}}), "200\nbody\n" + std::string(4096, 'x'));
    EXPECT_EQ(to_string({200, std::string(4097, 'x'), {}, {}}),
              "200\nbody (4097 bytes, the first 4096 shown)\n" + std::string(4096, 'x') + "...");
    const std::string binary(17 * 1024 * 1024 / 8, '\x01');
    const std::string dump = to_string({200, binary, {{"X-Long", std::string(100000, 'h')}}, {}});
    EXPECT_LT(dump.size(), 6000u);
    EXPECT_NE(dump.find("body (hex encoded, 2228224 bytes, the first 2048 shown):\n0101"), std::string::npos);
}

// Session tokens are as good as the password while they live: neither the device's nor ours, echoed,
// reaches the log, whatever the case or spacing of their names.
TEST(response_dump, masks_session_tokens) {
    const response answer{
        200,
        R"([{"id":"Api.Login","result":{"token" : "gHXs8kHDbg2aU9EhAzTkVbkMT8l2"}},{"echo":"x-auth-token: gHXs8kHDbg2aU9EhAzTkVbkMT8l2\r\nHost: plc"}])",
        {{"X-Auth-Token", "gHXs8kHDbg2aU9EhAzTkVbkMT8l2"}},
        {}};
    const std::string dump = to_string(answer);
    EXPECT_EQ(dump.find("gHXs8k"), std::string::npos) << dump;
    EXPECT_EQ(dump,
              "200\nX-Auth-Token: ***\nbody\n"
              R"([{"id":"Api.Login","result":{"token" : "***"}},{"echo":"x-auth-token: ***\r\nHost: plc"}])");
}

TEST(request_lines, headers_in_order_without_doubles_or_line_breaks) {
    request post(method::post, "/api", "[]");
    post.headers = {{"accept", "text/plain"}};
    const auto lines = header_lines(std::make_pair(std::string("Authorization"), std::string("Basic eA==")),
                                    {{"Accept", "application/json"}}, post);
    EXPECT_EQ(lines, (std::vector<std::string>{"Authorization: Basic eA==", "accept: text/plain",
                                               "Content-Type: application/x-www-form-urlencoded"}));

    request injected(method::get, "/");
    injected.headers = {{"X-Token", "abc\r\nX-Evil: 1"}};
    expect_error<exceptions::add_header_failed>([&] { header_lines(std::nullopt, {}, injected); },
                                                "Adding header X-Token failed.");
}

TEST(request_lines, urls_and_cookies) {
    request get(method::get, "/api/x");
    get.query = {{"a b", "1&2"}, {"c", "ü"}};
    EXPECT_EQ(request_url("https://plc:443", get), "https://plc:443/api/x?a%20b=1%262&c=%C3%BC");
    get.query.emplace_back("", "x");
    EXPECT_THROW(request_url("https://plc", get), exceptions::variable_name_empty);
    get.cookies = {{"session", "new"}};
    EXPECT_EQ(cookie_line({{"session", "old"}}, get), "session=new");
}

TEST(attempt_timeout, the_configured_timeout_cut_to_the_time_left_and_never_zero) {
    const long cut = attempt_timeout_ms(std::numeric_limits<std::int64_t>::max(),
                                        deadline::after(std::chrono::seconds(10)));
    EXPECT_GT(cut, 9000);
    EXPECT_LE(cut, 10000);
    const deadline passed(korvel::probekit::libdeadline::clock::now() - std::chrono::seconds(1),
                          std::chrono::seconds(1));
    EXPECT_EQ(attempt_timeout_ms(30, passed), 1) << "0 would mean no limit at all";
}

TEST(received_answer, is_bounded_and_keeps_only_the_final_answer_s_headers) {
    received_answer answer;
    for (const char* line : {"HTTP/1.1 200 Connection established\r\n", "Via: proxy\r\n",
                             "HTTP/1.1 200 OK\r\n", "Set-Cookie: a=1\r\n", "Set-Cookie: b=2\r\n", "\r\n"})
        EXPECT_TRUE(answer.add_header_line(line));
    EXPECT_EQ(answer.take_headers(),
              (std::unordered_map<std::string, std::string>{{"Set-Cookie", "a=1, b=2"}}));

    answer.clear();
    EXPECT_TRUE(answer.add_body(std::string(max_response_bytes - 100, 'x')));
    EXPECT_FALSE(answer.add_body(std::string(200, 'x')));
    EXPECT_TRUE(answer.exceeded_limit());
    EXPECT_EQ(cookie_of_line("not a cookie line"), std::nullopt);
}

}  // namespace
