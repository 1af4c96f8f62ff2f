#include "plugin/origin.h"

#include "config/provider_values.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool SameSpan(const char* a, int aLength, const char* b, int bLength) {
  if (aLength != bLength) return false;
  for (int i = 0; i < aLength; ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Letters, digits, dots and dashes: anything else in a host (an escape, a backslash, a
// control character, a byte above ASCII) is read differently by some browser.
bool IsHostChar(char c) { return IsAlpha(c) || IsDigit(c) || c == '.' || c == '-'; }

}  // namespace

bool ParseOrigin(const char* url, Origin* out) {
  if (!url) return false;

  const char* p = url;
  if (!IsAlpha(*p)) return false;
  while (IsAlpha(*p) || IsDigit(*p) || *p == '+' || *p == '-' || *p == '.') ++p;
  if (*p != ':') return false;
  Origin o;
  o.scheme = url;
  o.schemeLength = (int)(p - url);
  unsigned defaultPort;
  if (SameSpan(o.scheme, o.schemeLength, "http", 4)) {
    defaultPort = 80;
  } else if (SameSpan(o.scheme, o.schemeLength, "https", 5)) {
    defaultPort = 443;
  } else {
    return false;  // file:, javascript:, data: and the rest name no server of ours
  }
  ++p;
  if (p[0] != '/' || p[1] != '/') return false;
  p += 2;

  // The authority runs to the path, query or fragment; browsers also end it at a
  // backslash, so one anywhere in it is refused along with user information.
  o.host = p;
  while (IsHostChar(*p)) ++p;
  o.hostLength = (int)(p - o.host);
  if (o.hostLength == 0) return false;
  o.port = defaultPort;
  if (*p == ':') {
    ++p;
    unsigned port = 0;
    int digits = 0;
    while (IsDigit(*p)) {
      if (++digits > 5) return false;
      port = port * 10 + (unsigned)(*p - '0');
      ++p;
    }
    if (digits == 0 || port == 0 || port > 65535) return false;
    o.port = port;
  }
  if (*p != '\0' && *p != '/' && *p != '?' && *p != '#') return false;

  *out = o;
  return true;
}

bool SameOrigin(const Origin& a, const Origin& b) {
  return SameSpan(a.scheme, a.schemeLength, b.scheme, b.schemeLength) &&
         SameSpan(a.host, a.hostLength, b.host, b.hostLength) && a.port == b.port;
}

bool IsAllowedOrigin(const char* url, const char* const* origins) {
  if (!origins || !origins[0]) return true;
  Origin from;
  if (!ParseOrigin(url, &from)) return false;
  for (; *origins; ++origins) {
    Origin listed;
    if (ParseOrigin(*origins, &listed) && SameOrigin(from, listed)) return true;
  }
  return false;
}

bool IsSignupOrigin(const char* url) { return IsAllowedOrigin(url, kSignupOrigins); }

bool IsSignupType(const char* type) {
  if (!type) return false;
  for (const char* want = ProviderMimeType; *want; ++want, ++type)
    if (Lower(*type) != Lower(*want)) return false;
  while (*type == ' ' || *type == '\t') ++type;
  return *type == '\0' || *type == ';';
}
