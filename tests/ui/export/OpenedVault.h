#pragma once

#include <string>

class TestApp;

// Opens a data file into the running application as the open window would:
// the landed open flow reads and decrypts it (answering a second-factor
// question with factor, and completing an online envelope with serviceKey as
// the service's answer), the main window parses the document, and the
// application hands over "email" and "keyhex". False when no vault came out.
bool OpenDataFile(TestApp& app, const std::string& path, const std::string& email, const std::string& password,
    const std::string& factor = std::string(), const std::string& serviceKey = std::string());
