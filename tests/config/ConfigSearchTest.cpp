// Where a Config finds VarkoTrelmo.ini, and binding it to a service name.
#include <gtest/gtest.h>

#include <string>

#include "ConfigFiles.h"

namespace {

// Fifteen characters, a figure the long-path test uses in its arithmetic.
const char* const INI_NAME = "VarkoTrelmo.ini";

TEST_F(ConfigTest, FixedFileWinsOverTheLibraryDirectory)
{
    std::string library = makeScratchDirectory("cfg-lib");
    ASSERT_TRUE(writeTextFile(FIXED_INI, "[S]\nCustomer=FIXED\n"));
    ASSERT_TRUE(writeTextFile(library + INI_NAME, "[S]\nCustomer=LIBRARY\n"));
    setModulePath(library);
    Config config;
    ASSERT_EQ(SUCCESS, config.setService("S"));
    ASSERT_EQ(SUCCESS, config.setPathIniFile());
    // With a file in both places the fixed path is taken, and iniPath holds it in full.
    EXPECT_STREQ(FIXED_INI.c_str(), config.iniPath);
    const char* customer = nullptr;
    EXPECT_EQ(SUCCESS, config.getDeviceConfig(CONFIG_CUSTOMER, &customer));
    EXPECT_STREQ("FIXED", customer);
    // The fixture's clear() removes only the fixed file, so the library copy is removed here.
    removeFile(library + INI_NAME);
}

TEST_F(ConfigTest, LibraryDirectoryIsSearchedWithoutTheFixedFile)
{
    std::string library = makeScratchDirectory("cfg-lib");
    ASSERT_TRUE(writeTextFile(library + INI_NAME, "[S]\nCustomer=LIBRARY\n"));
    setModulePath(library);
    Config config;
    ASSERT_EQ(SUCCESS, config.setService("S"));
    ASSERT_EQ(SUCCESS, config.setPathIniFile());
    EXPECT_EQ(library + INI_NAME, config.iniPath);
    const char* customer = nullptr;
    EXPECT_EQ(SUCCESS, config.getDeviceConfig(CONFIG_CUSTOMER, &customer));
    EXPECT_STREQ("LIBRARY", customer);
    removeFile(library + INI_NAME);
}

TEST_F(ConfigTest, DirectoryNamedLikeTheFixedFileIsPassedOver)
{
    ASSERT_TRUE(makeDirectories(FIXED_INI));
    std::string library = makeScratchDirectory("cfg-lib");
    setModulePath(library);
    Config config;
    // The directory at the fixed path does not count as the file, and the library directory has
    // none yet.
    EXPECT_EQ(ERR_CFG_INI_FILE_NOT_FOUND, config.setPathIniFile());
    ASSERT_TRUE(writeTextFile(library + INI_NAME, "[S]\n"));
    EXPECT_EQ(SUCCESS, config.setPathIniFile());
    EXPECT_EQ(library + INI_NAME, config.iniPath);
    removeFile(library + INI_NAME);
}

TEST_F(ConfigTest, NoFileAnywhereLeavesThePathEmpty)
{
    setModulePath(makeScratchDirectory("cfg-lib"));
    Config config;
    EXPECT_EQ(ERR_CFG_INI_FILE_NOT_FOUND, config.setPathIniFile());
    EXPECT_STREQ("", config.iniPath);
    modulePath[0] = '\0';
    // An empty module path gives ERR_CFG_GETMODULEPATH rather than ERR_CFG_INI_FILE_NOT_FOUND, and
    // the path stays empty either way.
    EXPECT_EQ(ERR_CFG_GETMODULEPATH, config.setPathIniFile());
    EXPECT_STREQ("", config.iniPath);
}

TEST_F(ConfigTest, LibraryDirectoryPathMayReach255CharactersWithTheFileName)
{
    // Two directories whose paths with "VarkoTrelmo.ini" have 255 and 256 characters.
    std::string base = makeScratchDirectory("cfg-long");
    // The padding leaves 240 characters of directory, so with the file name the path has 255. For
    // example, with a 40-character base, 199 'f's plus the trailing backslash make 240.
    std::string fits = base + std::string(255 - 15 - base.size() - 1, 'f') + "\\";
    std::string tooLong = base + std::string(256 - 15 - base.size() - 1, 'g') + "\\";
    ASSERT_EQ(255u, fits.size() + 15);
    ASSERT_TRUE(writeTextFile(fits + INI_NAME, "[S]\n"));
    ASSERT_TRUE(writeTextFile(tooLong + INI_NAME, "[S]\n"));
    Config config;
    setModulePath(tooLong);
    // A 256-character path is refused as not found, even though the file is there, and iniPath
    // stays empty.
    EXPECT_EQ(ERR_CFG_INI_FILE_NOT_FOUND, config.setPathIniFile());
    EXPECT_STREQ("", config.iniPath);
    setModulePath(fits);
    EXPECT_EQ(SUCCESS, config.setPathIniFile());
    EXPECT_EQ(fits + INI_NAME, config.iniPath);
    removeFile(fits + INI_NAME);
    removeFile(tooLong + INI_NAME);
}

TEST_F(ConfigTest, ServiceNameOf254CharactersIsTheLongestAccepted)
{
    Config config;
    EXPECT_EQ(ERR_CFG_INVALID_SERVICE_NAME, config.setService(std::string(255, 'n').c_str()));
    // A 255-character name and a null name are both refused, leaving serviceName empty and the
    // service key unset.
    EXPECT_EQ(ERR_CFG_INVALID_SERVICE_NAME, config.setService(nullptr));
    EXPECT_STREQ("", config.serviceName);
    EXPECT_EQ(nullptr, config.items[CONFIG_SERVICE].value);

    std::string longest(254, 'n');
    ASSERT_TRUE(writeTextFile(FIXED_INI, "[" + longest + "]\nCustomer=VARKO\n"));
    // A 254-character name is accepted and also works as a section name in the file.
    ASSERT_EQ(SUCCESS, config.setService(longest.c_str()));
    ASSERT_EQ(SUCCESS, config.setPathIniFile());
    EXPECT_EQ(longest, config.serviceName);
    const char* customer = nullptr;
    EXPECT_EQ(SUCCESS, config.getDeviceConfig(CONFIG_CUSTOMER, &customer));
    EXPECT_STREQ("VARKO", customer);
}

TEST_F(ConfigTest, LookupsTestTheServiceBeforeThePath)
{
    Config config;
    const char* text = reinterpret_cast<const char*>(1);
    EXPECT_EQ(ERR_CFG_INVALID_SERVICE_NAME, config.getDeviceConfig(CONFIG_CUSTOMER, &text));
    EXPECT_EQ(nullptr, text);
    // Even the service key, which needs no file, is refused without a bound service.
    EXPECT_EQ(ERR_CFG_INVALID_SERVICE_NAME, config.getDeviceConfig(CONFIG_SERVICE, &text));
    char* copy = reinterpret_cast<char*>(1);
    // The section-and-key form does not need a service, so with none bound it gets as far as the
    // path check.
    EXPECT_EQ(ERR_CFG_INI_FILE_NOT_FOUND, config.getDeviceConfig("S", "Customer", &copy));
    EXPECT_EQ(nullptr, copy);
    ASSERT_EQ(SUCCESS, config.setService("S"));
    // Once a service is bound, the missing path is what the index lookup reports.
    EXPECT_EQ(ERR_CFG_INI_FILE_NOT_FOUND, config.getDeviceConfig(CONFIG_CUSTOMER, &text));
}

TEST_F(ConfigTest, EmptyServiceNameFailsLookupsByIndexOnly)
{
    Config config;
    // The file has a key before any section, an empty section "[]" and [S]. With an empty service
    // name, index lookups use neither the top key nor the "[]" section.
    bind(config, "", "Customer=TOP\n[]\nCustomer=EMPTY\n[S]\nCustomer=S\n");
    const char* text = nullptr;
    EXPECT_EQ(ERR_CFG_INVALID_SERVICE_NAME, config.getDeviceConfig(CONFIG_CUSTOMER, &text));
    EXPECT_EQ(ERR_CFG_INVALID_SERVICE_NAME, config.getDeviceConfig(CONFIG_DEVICE_NAME, &text));
    char* copy = nullptr;
    ASSERT_EQ(SUCCESS, config.getDeviceConfig("S", "Customer", &copy));
    EXPECT_STREQ("S", copy);
    delete[] copy;
}

}  // namespace
