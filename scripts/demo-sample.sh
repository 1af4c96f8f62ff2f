#!/usr/bin/env bash
# The demo's sign-up file, made by `krnh make` from the values of the provider file that
# krnh was built with (krnh --version): its mail domain and POP3 host, servers and pages
# named in that domain, and the next page on its first sign-up origin.
# Usage: scripts/demo-sample.sh KRNH OUT.acf
set -euo pipefail
krnh=$1
out=$2
value() { "$krnh" --version | sed -n "s/^ *$1  *//p"; }
name=$(value KRNH_PROVIDER_NAME)
domain=$(value KRNH_PROVIDER_MAIL_DOMAIN)
pop3=$(value KRNH_PROVIDER_POP3_HOST)
origin=$(value KRNH_SIGNUP_ORIGINS)
origin=${origin%% *}
[ -n "$name" ] && [ -n "$domain" ] && [ -n "$pop3" ] || { echo "demo-sample: $krnh --version names no provider" >&2; exit 1; }
brand=${name^}
printf '%s\n' 'Tr1al-only' | "$krnh" make --mode Configuration --login jsample --password-stdin \
  --dns 192.0.2.53 --dns 192.0.2.54 --home "http://www.$domain/welcome/" --domain "$domain" \
  --smtp "mail.$domain" --pop3 "$pop3" --nntp "news.$domain" \
  ${origin:+--next-url "$origin/done.html"} \
  --folder "$brand Network" --link "http://www.$domain/,$brand Home" --link "http://support.$domain/,$brand Support" \
  -o "$out"
