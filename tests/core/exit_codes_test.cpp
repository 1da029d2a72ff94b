/*
 * Checks how installer exit codes are turned into names and notes, and how the last useful line is
 * picked from a tool's output. describe_exit_code returns nothing for a code it does not know, and
 * exit_code_note then gives an empty text.
 */
#include "core/exit_codes.h"

#include <gtest/gtest.h>

using namespace voradoriva;

TEST(ExitCodes, KnownCodesHaveTheirDocumentedNames)
{
    struct Case {
        std::uint32_t code;
        const char* name;
    };
    // An HRESULT starting with 0x8007 carries a Windows error in its low 16 bits: 0x643 is 1603
    // and 0xBC2 is 3010, so both forms share a name. The plain code 5 stays unnamed below,
    // although 0x80070005 has a name.
    for (auto c : {Case{0x8A150014u, "APPINSTALLER_CLI_ERROR_NO_APPLICATIONS_FOUND"},
                   Case{0x8A15002Bu, "APPINSTALLER_CLI_ERROR_UPDATE_NOT_APPLICABLE"},
                   Case{0x8A150001u, "APPINSTALLER_CLI_ERROR_INTERNAL_ERROR"},  // the first of the table
                   Case{0x8A150115u, "APPINSTALLER_CLI_ERROR_INSTALL_CUSTOM_ERROR"},
                   Case{1602, "ERROR_INSTALL_USEREXIT"}, Case{1603, "ERROR_INSTALL_FAILURE"},
                   Case{1618, "ERROR_INSTALL_ALREADY_RUNNING"}, Case{1619, "ERROR_INSTALL_PACKAGE_OPEN_FAILED"},
                   Case{1641, "ERROR_SUCCESS_REBOOT_INITIATED"}, Case{3010, "ERROR_SUCCESS_REBOOT_REQUIRED"},
                   // A Windows Installer result in its HRESULT form.
                   Case{0x80070643u, "ERROR_INSTALL_FAILURE"}, Case{0x80070BC2u, "ERROR_SUCCESS_REBOOT_REQUIRED"},
                   Case{0x80070005u, "E_ACCESSDENIED"}, Case{0xC000013Au, "STATUS_CONTROL_C_EXIT"}}) {
        const auto known = core::describe_exit_code(c.code);
        ASSERT_TRUE(known) << std::hex << c.code;
        EXPECT_EQ(known->name, c.name);
        EXPECT_FALSE(known->meaning.empty());
    }
    // A batch script's own small codes and near misses stay unnamed.
    for (std::uint32_t code : {0u, 1u, 5u, 1600u, 0x8A150000u, 0x8A150100u, 0xFFFFFFFFu})
        EXPECT_FALSE(core::describe_exit_code(code)) << code;
}

TEST(ExitCodes, NoteShowsLargeCodesInHex)
{
    // The hex form is added to the large codes, which are usually quoted that way; 1603 appears
    // without a number.
    EXPECT_EQ(core::exit_code_note(0x8A150014u),
              "APPINSTALLER_CLI_ERROR_NO_APPLICATIONS_FOUND (0x8A150014): No packages found");
    EXPECT_EQ(core::exit_code_note(1603), "ERROR_INSTALL_FAILURE: A fatal error occurred during installation");
    EXPECT_EQ(core::exit_code_note(0x80070643u),
              "ERROR_INSTALL_FAILURE (0x80070643): A fatal error occurred during installation");
    EXPECT_EQ(core::exit_code_note(1), "");
}

TEST(ExitCodes, LastNonEmptyLine)
{
    struct Case {
        const char* text;
        const char* line;
    };
    // Carriage returns split lines just as line feeds do, and the chosen line is trimmed. Text of
    // nothing but white space gives an empty result.
    for (auto c : {Case{"Downloading\nInstaller failed: 0x80070643\n\n  \r\n", "Installer failed: 0x80070643"},
                   // A progress bar redrawn with bare carriage returns: its last state counts.
                   Case{"Found Steam\n  10%\r  50%\r  \tdone  ", "done"}, Case{"only", "only"}, Case{" \n\r\n\t", ""},
                   Case{"", ""}})
        EXPECT_EQ(core::last_non_empty_line(c.text), c.line) << c.text;
}
