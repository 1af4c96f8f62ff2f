// The sign-up lock: the module applies only files streamed from the provider's sign-up
// server with the build's registered type. Pure functions of the texts they are given.
#pragma once

// The one box a refused file gets.
#define KRNH_FOREIGN_FILE_MESSAGE \
  "This sign-up file did not come from the provider's sign-up server. It was not applied."

// scheme://host:port of an http or https URL, the port filled in (80, 443). Scheme and
// host point into the parsed text, in its letter case, and are not NUL-terminated.
struct Origin {
  const char* scheme;
  int schemeLength;
  const char* host;
  int hostLength;
  unsigned port;
};

// False for anything but an absolute http or https URL with a plain host: user
// information, percent-escapes, backslashes, control characters or an empty host, a bad
// port.
bool ParseOrigin(const char* url, Origin* out);
// Scheme and host compared without regard to letter case, and the port.
bool SameOrigin(const Origin& a, const Origin& b);

// True when url's origin is one of the null-terminated list; an empty list allows any
// url, a null one included.
bool IsAllowedOrigin(const char* url, const char* const* origins);
// The same against the provider's sign-up origins.
bool IsSignupOrigin(const char* url);
// True when type is the build's registered type, letter case aside, with or without
// parameters after a ';'; false for none.
bool IsSignupType(const char* type);
