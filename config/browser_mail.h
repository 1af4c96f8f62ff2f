// Internet Explorer, Navigator and Internet Mail and News settings.
#pragma once

struct ConfigSettings;

void WriteBrowserSettings(const ConfigSettings& settings);
void WriteMailNewsSettings(const ConfigSettings& settings, const char* password);
