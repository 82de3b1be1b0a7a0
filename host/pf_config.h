// The config file: the settings a user wants by default, as `name = value`
// lines with `#` comments. It is read before the command line, which
// overrides it, and never written by the program: --print-config shows the
// settings in force as a file that, saved as the config, changes nothing.
#pragma once

#include "host/pf_args.h"

#include <string>
#include <string_view>
#include <vector>

// $XDG_CONFIG_HOME/tilecast/tilecast.conf, or ~/.config/tilecast/tilecast.conf
// when XDG_CONFIG_HOME is unset or empty; "" when neither can be had.
std::string pf_config_DefaultPath();

// Applies the lines of `text` to `opt` and the bindings (host/pf_bind.h).
// A line that cannot be applied (an unknown name, a bad value, no `=`) is
// left out and described in `errors` as "NAME:LINE: reason"; every other
// line still applies.
void pf_config_Apply(std::string_view text, const std::string& name, pf_Options& opt,
                     std::vector<std::string>& errors);

// Reads the config file `path` and applies it, each fault a line
// "tilecast: PATH:LINE: reason" on standard error. A file that is not there
// is no fault unless `required`; one that cannot be read is (false, the
// reason in `error`) when `required`, else said on standard error.
bool pf_config_Load(const std::string& path, bool required, pf_Options& opt, std::string& error);

// The terminal's colour form, "auto", "24bit" or "palette", into
// opt.termcolours; false with the reason in `error` for any other value.
bool pf_config_TermColours(std::string_view value, pf_Options& opt, std::string& error);

// The settings in force as a config file, every line commented.
std::string pf_config_Text(const pf_Options& opt);
