// The origin lock's parser: which stream URLs count as the sign-up server's.
#include <gtest/gtest.h>

#include <string>

#include "config/provider_values.h"
#include "plugin/origin.h"

namespace {

// The list carries no length, so the closing nullptr marks its end. The first host is listed under
// both schemes because an entry covers one scheme only: join.example is listed for https alone,
// and the refused cases expect http on the same host and port to fail.
const char* const kListed[] = {"https://signup.kestrune.net", "http://signup.kestrune.net", "https://join.example:8443",
                               nullptr};

struct UrlCase {
  // Becomes the last part of the test's name, so it must be unique within its instantiation and
  // hold only letters, digits and underscores, or GoogleTest rejects it.
  const char* name;
  // May be null: the Missing case passes nullptr, so code that prints this field has to check it
  // first.
  const char* url;
  // The answer expected against kListed, not against the provider's own list.
  bool allowed;
};

// GoogleTest finds this overload by argument-dependent lookup when it describes a parameter.
// Without it, the struct would be printed as raw bytes.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }

class OriginLock : public ::testing::TestWithParam<UrlCase> {};

// Runs once for each UrlCase in the Allowed and Refused instantiations below, so a new URL needs
// only a new row there.
TEST_P(OriginLock, AllowsOnlyAListedOrigin) {
  const UrlCase& c = GetParam();
  EXPECT_EQ(c.allowed, IsAllowedOrigin(c.url, kListed)) << (c.url ? c.url : "(null)");
}

// These spellings differ from a list entry only where the origin stays the same. Scheme and host
// compare without regard to letter case, a missing port equals the scheme's default, and 0080
// reads as 80. The host may end at a slash, a question mark, a hash or the end of the string. A
// backslash is harmless once the path has begun, though the refused cases expect it to fail inside
// the host part.
INSTANTIATE_TEST_SUITE_P(Allowed, OriginLock,
                         ::testing::Values(UrlCase{"Https", "https://signup.kestrune.net/signup.acf", true},
                                           UrlCase{"HttpWithQuery", "http://signup.kestrune.net/cgi-bin/done?user=1",
                                                   true},
                                           UrlCase{"LetterCase", "HTTPS://SIGNUP.Kestrune.NET/KRNH0001.acf", true},
                                           UrlCase{"DefaultPortHttps", "https://signup.kestrune.net:443/a", true},
                                           UrlCase{"DefaultPortHttp", "http://signup.kestrune.net:80/a", true},
                                           UrlCase{"LeadingZerosInPort", "http://signup.kestrune.net:0080/a", true},
                                           UrlCase{"NoPath", "https://signup.kestrune.net", true},
                                           UrlCase{"QueryRightAfterHost", "https://signup.kestrune.net?a=b", true},
                                           UrlCase{"FragmentRightAfterHost", "https://signup.kestrune.net#end", true},
                                           UrlCase{"ListedPort", "https://join.example:8443/x.acf", true},
                                           UrlCase{"BackslashInPath", "https://signup.kestrune.net/a\\b.acf", true}),
                         [](const ::testing::TestParamInfo<UrlCase>& i) { return std::string(i.param.name); });

// Each URL comes close to a listed one or could be read in two ways. Dropping the tab from
// TabInHost, for example, would leave the listed host. PortWrappingTo80 uses 65616, which is 65536
// + 80 and would become 80 if cut to 16 bits. SixDigitPort has the value 80 but is refused for its
// length, while the four digits of 0080 are allowed. DefaultPortWhereAnotherIsListed shows that
// listing port 8443 does not admit 443 on the same host.
INSTANTIATE_TEST_SUITE_P(Refused, OriginLock,
                         ::testing::Values(
                             // User information: the host is what follows the '@'.
                             UrlCase{"UserInfoNamingOurHost", "http://signup.kestrune.net@evil.example/", false},
                             UrlCase{"UserInfoBeforeOurHost", "http://user@signup.kestrune.net/", false},
                             UrlCase{"UserAndPassword", "https://user:pw@signup.kestrune.net/", false},
                             UrlCase{"UserInfoAfterPort", "http://signup.kestrune.net:80@evil.example/", false},
                             // No prefix or suffix matching.
                             UrlCase{"OurHostAsPrefix", "http://signup.kestrune.net.evil.example/", false},
                             UrlCase{"OurHostAsSuffix", "http://evilsignup.kestrune.net/", false},
                             UrlCase{"SubdomainOfOurHost", "http://www.signup.kestrune.net/", false},
                             UrlCase{"ShorterHost", "http://signup.kestrune.ne/", false},
                             UrlCase{"TrailingDot", "http://signup.kestrune.net./", false},
                             UrlCase{"OtherPort", "http://signup.kestrune.net:8080/", false},
                             UrlCase{"HttpsOnHttpPort", "https://signup.kestrune.net:80/", false},
                             UrlCase{"HttpOnHttpsPort", "http://signup.kestrune.net:443/", false},
                             UrlCase{"DefaultPortWhereAnotherIsListed", "https://join.example/x.acf", false},
                             UrlCase{"HttpWhereHttpsIsListed", "http://join.example:8443/x.acf", false},
                             // Hosts another reader would read differently.
                             UrlCase{"PercentEscapeInHost", "http://signup%2ekestrune.net/", false},
                             UrlCase{"EscapedNulInHost", "http://signup.kestrune.net%00.evil.example/", false},
                             UrlCase{"BackslashBeforeUserInfo", "http://signup.kestrune.net\\@evil.example/", false},
                             UrlCase{"BackslashEndingHost", "http://evil.example\\signup.kestrune.net/", false},
                             UrlCase{"BackslashesForSlashes", "http:\\\\signup.kestrune.net\\x.acf", false},
                             UrlCase{"TabInHost", "http://signup.kes\ttrune.net/", false},
                             UrlCase{"NewlineAfterHost", "http://signup.kestrune.net\n.evil.example/", false},
                             UrlCase{"SpaceAfterHost", "http://signup.kestrune.net /", false},
                             UrlCase{"LeadingSpace", " http://signup.kestrune.net/", false},
                             UrlCase{"ByteAboveAscii", "http://signup.kestrune.net\xC2\xA0/", false},
                             UrlCase{"Ipv6Literal", "http://[::1]/", false},
                             UrlCase{"EmptyHost", "http:///signup.acf", false},
                             // Ports that are no port.
                             UrlCase{"EmptyPort", "http://signup.kestrune.net:/", false},
                             UrlCase{"PortZero", "http://signup.kestrune.net:0/", false},
                             UrlCase{"PortWrappingTo80", "http://signup.kestrune.net:65616/", false},
                             UrlCase{"SixDigitPort", "http://signup.kestrune.net:000080/", false},
                             UrlCase{"LetterInPort", "http://signup.kestrune.net:8o/", false},
                             // Schemes naming no server, and URLs with no scheme at all.
                             UrlCase{"File", "file:///C:/WINDOWS/TEMP/KRNH0001.acf", false},
                             UrlCase{"FileNamingOurHost", "file://signup.kestrune.net/x.acf", false},
                             UrlCase{"JavaScript", "javascript:alert(1)", false},
                             UrlCase{"Data", "data:application/x-krn-autoconfigure,MODE=Cancel", false},
                             UrlCase{"Ftp", "ftp://signup.kestrune.net/x.acf", false},
                             UrlCase{"SchemeWithSuffix", "httpsx://signup.kestrune.net/", false},
                             UrlCase{"NoSlashes", "https:signup.kestrune.net/x.acf", false},
                             UrlCase{"OneSlash", "https:/signup.kestrune.net/x.acf", false},
                             UrlCase{"SchemeRelative", "//signup.kestrune.net/x.acf", false},
                             UrlCase{"PathOnly", "/signup.acf", false}, UrlCase{"FileNameOnly", "signup.acf", false},
                             UrlCase{"Empty", "", false}, UrlCase{"Missing", nullptr, false}),
                         [](const ::testing::TestParamInfo<UrlCase>& i) { return std::string(i.param.name); });

// A list holding only its terminator turns the lock off. Even an empty or null URL, refused
// against kListed, is then allowed, so the answer cannot depend on the URL parsing first.
TEST(OriginLock, AnEmptyListAllowsEveryUrl) {
  const char* const none[] = {nullptr};
  // The cast is needed because every element of the braced list must deduce to the same type, and
  // a bare nullptr would not deduce to const char*.
  for (const char* url : {"http://evil.example/", "file:///C:/x.acf", "", (const char*)nullptr})
    EXPECT_TRUE(IsAllowedOrigin(url, none)) << (url ? url : "(null)");
}

TEST(OriginLock, ParsedOriginFillsInTheDefaultPort) {
  Origin o;
  // ASSERT rather than EXPECT, because the checks after it read fields that mean nothing if
  // parsing failed.
  ASSERT_TRUE(ParseOrigin("HTTP://Signup.Kestrune.NET/x", &o));
  // Scheme and host are read as a pointer plus a length, without counting on a terminator after
  // them. Both keep the letter case of the URL, so ignoring case is left to the comparison.
  EXPECT_EQ("HTTP", std::string(o.scheme, o.schemeLength));
  EXPECT_EQ("Signup.Kestrune.NET", std::string(o.host, o.hostLength));
  EXPECT_EQ(80u, o.port);
  ASSERT_TRUE(ParseOrigin("https://join.example:8443", &o));
  EXPECT_EQ(8443u, o.port);
  // The same Origin is reused, so this also checks that a URL without a port replaces the 8443
  // left by the previous call with 443.
  ASSERT_TRUE(ParseOrigin("https://join.example", &o));
  EXPECT_EQ(443u, o.port);
}

// The provider file this build was made from: every origin it lists is one the module
// takes, and a stranger's is not.
TEST(OriginLock, TheProvidersOriginsAreTheOnesTheModuleTakes) {
  // With an empty provider list the loop body never runs, and only the two checks after it have
  // any effect.
  for (const char* const* o = kSignupOrigins; *o; ++o) {
    Origin parsed;
    EXPECT_TRUE(ParseOrigin(*o, &parsed)) << *o;
    EXPECT_TRUE(IsSignupOrigin((std::string(*o) + "/KRNH0001.acf").c_str())) << *o;
    EXPECT_FALSE(IsSignupOrigin((std::string(*o) + ".evil.example/KRNH0001.acf").c_str())) << *o;
  }
  // Comparing with the emptiness of the list lets one line serve both kinds of build: a stranger's
  // URL is taken when no origin is listed and refused otherwise. The null URL below follows the
  // same rule.
  EXPECT_EQ(kSignupOrigins[0] == nullptr, IsSignupOrigin("http://evil.example/KRNH0001.acf"));
  EXPECT_EQ(kSignupOrigins[0] == nullptr, IsSignupOrigin(nullptr));
}

}  // namespace
