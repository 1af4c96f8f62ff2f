// The run's fixed-width copies of the account values, from which the host INI record, the
// dial-up entry and Navigator's mail password are written.
#pragma once

struct AccountFields {
  char userName[80];
  char password[80];
  char areaCode[80];
  char localNumber[80];
  char primaryDns[40];
  char secondaryDns[40];
  char domain[120];
  char pop3Server[120];
  char smtpServer[120];
  char nntpServer[120];
  char homePage[500];
  char userId[100];
  // One more than the password field: a 79-character password scrambles to 80 characters.
  char scrambledPassword[81];
};
