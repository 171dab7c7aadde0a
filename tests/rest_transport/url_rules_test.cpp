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
#include "tests/support/expect_error.hpp"

namespace {

using namespace korvel::probekit::libresthelper;
using korvel::probekit::libdeadline::deadline;
using test_support::expect_error;

TEST(url_rules, hosts) {
    struct row {
        std::string host;
        std::optional<std::string> stored;  // nothing: invalid_url
    };
    const row rows[] = {
        {"[fe80::1]", "fe80::1"},       {"[fe80::1", std::nullopt},
        {"[FE80::1]", std::nullopt},    {"", ""},
        {"plc-7.local", "plc-7.local"}, {"10.0.0.5", "10.0.0.5"},
        {"a]b", std::nullopt},          {std::string(2000, 'a'), std::nullopt},
    };
    for (const auto& entry : rows) {
        SCOPED_TRACE(entry.host.substr(0, 40));
        if (entry.stored) {
            EXPECT_EQ(url("https", entry.host, 443).host, *entry.stored);
        } else {
            EXPECT_THROW(url("https", entry.host, 443), exceptions::invalid_url);
        }
    }
    expect_error<exceptions::invalid_url>([] { url("https", "[FE80::1]"); },
                                          "URL [FE80::1] could not be parsed.");
}

TEST(url_rules, authorities) {
    struct row {
        std::string authority;
        std::string user, password, host;
        std::optional<std::uint16_t> port;
    };
    const row rows[] = {
        {"user@plc", "user", "", "plc", std::nullopt},
        {"plc:", "", "", "plc", std::nullopt},
        {"plc:8443", "", "", "plc", 8443},
        {"admin:s3cret@[fe80::1]:443", "admin", "s3cret", "fe80::1", 443},
        {"", "", "", "", std::nullopt},
    };
    for (const auto& entry : rows) {
        SCOPED_TRACE(entry.authority);
        const auto parsed = url::from_authority("https", entry.authority);
        EXPECT_EQ(parsed.user, entry.user);
        EXPECT_EQ(parsed.password, entry.password);
        EXPECT_EQ(parsed.host, entry.host);
        EXPECT_EQ(parsed.port, entry.port);
    }
    expect_error<std::out_of_range>([] { url::from_authority("https", "plc:70000"); },
                                    "stoul argument out of range");
    expect_error<std::out_of_range>([] { url::from_authority("https", "plc:99999999999999999999999"); },
                                    "stoul argument out of range");
    expect_error<exceptions::invalid_url>([] { url::from_authority("https", "plc:80a"); },
                                          "URL plc:80a could not be parsed.");
    // The password of a text that does not parse is not quoted.
    expect_error<exceptions::invalid_url>([] { url::from_authority("https", "admin:s3cret@[FE80::1]"); },
                                          "URL admin:****@[FE80::1] could not be parsed.");
}

TEST(url_rules, rendering) {
    url full("https", "[fe80::1]", 443);
    full.user = "admin";
    full.password = "s3cret";
    full.path = "/api";
    full.query = "a=1";
    full.fragment = "top";
    EXPECT_EQ(to_string(full), "https://admin:s3cret@[fe80::1]:443/api?a=1#top");
    EXPECT_EQ(to_display_string(full), "https://admin:****@[fe80::1]:443/api?a=1#top");
    EXPECT_EQ(to_string(url("https", "plc")), "https://plc");
}

TEST(url_rules, a_base_url_is_scheme_host_and_port_only) {
    url base("https", "plc", 443);
    base.path = "";
    EXPECT_NO_THROW(settings{base});
    struct row {
        const char* part;
        std::optional<std::string> url::*field;
        const char* rendered;
    };
    const row rows[] = {{"path", &url::path, "https://admin:****@plc:443/"},
                        {"query", &url::query, "https://admin:****@plc:443?/"},
                        {"fragment", &url::fragment, "https://admin:****@plc:443#/"}};
    for (const auto& entry : rows) {
        SCOPED_TRACE(entry.part);
        url with_part("https", "plc", 443);
        with_part.user = "admin";
        with_part.password = "s3cret";
        with_part.*entry.field = "/";
        expect_error<exceptions::full_url_not_allowed>(
            [&] { settings{with_part}; },
            std::string("Full url ") + entry.rendered +
                " cannot be accepted on rest client creation, please only use schema://host:port");
    }
}

TEST(rest_settings, equal_settings_are_equal_keys_and_any_difference_makes_another) {
    const auto make = [] {
        settings made(url("https", "plc", 443));
        made.default_headers = {{"Accept", "application/json"}, {"X-A", "1"}, {"X-B", "2"}};
        made.proxy = proxy_settings{"proxy", 3128, "scanner", "secret"};
        made.authentication = std::make_shared<basic_authentication_provider>("admin", "pw");
        return made;
    };
    const settings one = make();
    settings other = make();
    // The same entries inserted in another order.
    other.default_headers.clear();
    for (const char* name : {"X-B", "X-A", "Accept"})
        other.default_headers[name] = make().default_headers.at(name);
    EXPECT_EQ(one, other);
    EXPECT_EQ(std::hash<settings>()(one), std::hash<settings>()(other));

    settings other_proxy_password = make();
    other_proxy_password.proxy->password = "other";
    settings other_credentials = make();
    other_credentials.authentication = std::make_shared<basic_authentication_provider>("admin", "other");
    settings no_credentials = make();
    no_credentials.authentication = nullptr;
    settings other_mode = make();
    other_mode.certificate_validation = certificate_validation::none;
    for (const auto* different : {&other_proxy_password, &other_credentials, &no_credentials, &other_mode}) {
        EXPECT_FALSE(one == *different);
        EXPECT_NE(std::hash<settings>()(one), std::hash<settings>()(*different));
    }
}

TEST(basic_authentication, base64_of_user_colon_password) {
    // Each length of the last group: padded with two, with one, with none.
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : vectors) EXPECT_EQ(base64_encode(plain), encoded) << plain;
    EXPECT_EQ(
        basic_authentication_provider("Aladdin", "open sesame").get_header("https://plc"),
        std::make_pair(std::string("Authorization"), std::string("Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==")));
}

TEST(status_texts, reasons_split_at_their_capitals) {
    const std::pair<long, const char*> rows[] = {{100, "Continue"},
                                                 {203, "Non Authoritative Information"},
                                                 {226, "Im Used"},
                                                 {414, "URI Too Long"},
                                                 {505, "HTTP Version Not Supported"}};
    for (const auto& [status, reason] : rows) EXPECT_EQ(status_reason(status), reason) << status;
    expect_error<std::invalid_argument>([] { status_reason(421); }, "The given status code is invalid:421");
}

TEST(status_check, each_status_gives_its_outcome) {
    for (const long ok : {200L, 299L}) EXPECT_NO_THROW(check_status({ok, "", {}, {}})) << ok;
    const auto failing = [](long status, const std::string& body = "denied") {
        return [status, body] { check_status({status, body, {}, {}}); };
    };
    const std::string no_credentials =
        "The sensor could not authenticate against the server. Check your credentials in the device "
        "settings. denied";
    expect_error<exceptions::authentication_failed>(failing(401), no_credentials);
    expect_error<exceptions::authentication_failed>(failing(403), no_credentials);
    expect_error<exceptions::not_found>(failing(404),
                                        "The requested resource was not found on the remote server.");
    expect_error<exceptions::too_many_requests>(failing(429),
                                                "Too many requests were sent to the remote server.");
    for (const long other : {101L, 400L, 503L}) {
        SCOPED_TRACE(other);
        expect_error<exceptions::request_failed>(
            failing(other, "oops"),
            "The sensor could not get a response from the server. " + std::to_string(other) + " (oops). ");
    }
    // A long body is quoted in part only.
    const auto text = [&] {
        try {
            check_status({500, std::string(100000, 'x'), {}, {}});
        } catch (const exceptions::request_failed& error) {
            return std::string(error.what());
        }
        return std::string();
    }();
    EXPECT_LT(text.size(), 1000u);
}

TEST(response_dump, shows_status_headers_and_a_printable_body_or_its_hex) {
    response text_answer{
        200, "{\"grüße\": 1}\n", {{"Server", "plc"}, {"Content-Type", "application/json"}}, {}};
    EXPECT_EQ(to_string(text_answer),
              "200\nContent-Type: application/json\nServer: plc\nbody\n{\"grüße\": 1}\n");
    response binary_answer{500, std::string("\x00\x01\xfe", 3), {}, {}};
    EXPECT_EQ(to_string(binary_answer), "500\nbody (hex encoded):\n0001fe");
}

TEST(request_lines, headers_in_order_without_doubles_or_line_breaks) {
    request post(method::post, "/api", "[]");
    post.headers = {{"accept", "text/plain"}};
    const auto lines = header_lines(std::make_pair(std::string("Authorization"), std::string("Basic eA==")),
                                    {{"Accept", "application/json"}}, post);
    EXPECT_EQ(lines, (std::vector<std::string>{"Authorization: Basic eA==", "accept: text/plain",
                                               "Content-Type: application/x-www-form-urlencoded"}));
    EXPECT_EQ(header_lines(std::nullopt, {}, request(method::get, "/")), std::vector<std::string>{});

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
    expect_error<exceptions::variable_name_empty>([&] { request_url("https://plc", get); },
                                                  "The name of a query parameter was empty.");
    get.cookies = {{"session", "new"}};
    EXPECT_EQ(cookie_line({{"session", "old"}}, get), "session=new");
    EXPECT_EQ(cookie_line({}, request(method::get, "/")), "");
}

TEST(attempt_timeout, the_configured_timeout_cut_to_the_time_left) {
    const auto in_ten_seconds = deadline::after(std::chrono::seconds(10));
    EXPECT_EQ(attempt_timeout_ms(1, in_ten_seconds), 1000);
    const long cut = attempt_timeout_ms(30, in_ten_seconds);
    EXPECT_GT(cut, 9000);
    EXPECT_LE(cut, 10000);
    EXPECT_EQ(attempt_timeout_ms(std::numeric_limits<std::int64_t>::max(), in_ten_seconds), cut);
    const deadline passed(korvel::probekit::libdeadline::clock::now() - std::chrono::seconds(1),
                          std::chrono::seconds(1));
    EXPECT_EQ(attempt_timeout_ms(30, passed), 1) << "never 0, which would mean no limit at all";
}

TEST(received_answer, is_bounded_and_keeps_only_the_final_answer_s_headers) {
    received_answer answer;
    EXPECT_TRUE(answer.add_header_line("HTTP/1.1 200 Connection established\r\n"));
    EXPECT_TRUE(answer.add_header_line("Via: proxy\r\n"));
    EXPECT_TRUE(answer.add_header_line("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(answer.add_header_line("Set-Cookie: a=1\r\n"));
    EXPECT_TRUE(answer.add_header_line("Set-Cookie: b=2\r\n"));
    EXPECT_TRUE(answer.add_header_line("\r\n"));
    EXPECT_EQ(answer.take_headers(),
              (std::unordered_map<std::string, std::string>{{"Set-Cookie", "a=1, b=2"}}));

    answer.clear();
    EXPECT_TRUE(answer.add_body(std::string(max_response_bytes - 100, 'x')));
    EXPECT_FALSE(answer.add_body(std::string(200, 'x')));
    EXPECT_TRUE(answer.exceeded_limit());
    EXPECT_EQ(received_answer::limit_text(), "The answer is larger than 8388608 bytes.");

    EXPECT_EQ(cookie_of_line("plc\tFALSE\t/\tTRUE\t0\tsession\tabc"),
              std::make_optional(std::make_pair(std::string("session"), std::string("abc"))));
    EXPECT_EQ(cookie_of_line("not a cookie line"), std::nullopt);
}

}  // namespace
