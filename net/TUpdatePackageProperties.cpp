// The script side of the update packages: the class table TUpdatePackage (read-only properties
// and the methods update, reinstall and uninstall) and the global functions about packages.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

#include "base/FileSystem.h"
#include "base/TStringList.h"
#include "net/TClient.h"
#include "net/TUpdatePackage.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"

namespace {

TUpdatePackage* packageOf(TKelnoVar* object) {
    return dynamic_cast<TUpdatePackage*>(object);
}

template <TString TUpdatePackage::*field>
TString textOf(TKelnoVar* object) {
    TUpdatePackage* package = packageOf(object);
    return package ? package->*field : TString();
}

template <int32_t TUpdatePackage::*field>
int numberOf(TKelnoVar* object) {
    TUpdatePackage* package = packageOf(object);
    return package ? package->*field : 0;
}

template <double TUpdatePackage::*field>
double decimalOf(TKelnoVar* object) {
    TUpdatePackage* package = packageOf(object);
    return package ? package->*field : 0;
}

template <bool TUpdatePackage::*field>
bool flagOf(TKelnoVar* object) {
    TUpdatePackage* package = packageOf(object);
    return package && package->*field;
}

TString filenameOf(TKelnoVar* object) {
    TUpdatePackage* package = packageOf(object);
    return package ? package->filename : TString();
}

TKelnoVar* packageParentOf(TKelnoVar* object) {
    TUpdatePackage* package = packageOf(object);
    return package ? package->parentPackage : nullptr;
}

int fileCountOf(TKelnoVar* object) {
    TUpdatePackage* package = packageOf(object);
    return package ? package->files.count() : 0;
}

TKelnoVar* accountsOf(TKelnoVar* object) {
    TUpdatePackage* package = packageOf(object);
    if (!package || package->accounts.isEmpty()) return nullptr;
    return machineServices().newArrayVarFromStringList(&package->accounts, true);
}

TUpdatePackage* objectArgument(std::span<const TNativeValue> args) {
    return args.empty() ? nullptr : packageOf(args[0].asObject());
}

TNativeValue updateMethod(std::span<const TNativeValue> args) {
    TUpdatePackage* package = objectArgument(args);
    return TNativeValue::ofBool(package && package->startDownload(false));
}

TNativeValue reinstallMethod(std::span<const TNativeValue> args) {
    TUpdatePackage* package = objectArgument(args);
    return TNativeValue::ofBool(package && package->startDownload(true));
}

TNativeValue uninstallMethod(std::span<const TNativeValue> args) {
    TUpdatePackage* package = objectArgument(args);
    return TNativeValue::ofBool(package && package->uninstall());
}

class TUpdatePackageProperties : public TProperties {
public:
    static TUpdatePackageProperties* get() {
        // Never destroyed: packages may point at it while other statics are torn down.
        static TUpdatePackageProperties* const table = new TUpdatePackageProperties();
        return table;
    }

private:
    TUpdatePackageProperties() : TProperties("TUpdatePackage", "TKelnoVar") {
        addProperty("accounts", 'o', accountsOf, nullptr);
        addProperty("description", 's', textOf<&TUpdatePackage::description>, nullptr);
        addProperty("downloadcomplete", 'b', flagOf<&TUpdatePackage::downloadcomplete>, nullptr);
        addProperty("downloadedsize", 'i', numberOf<&TUpdatePackage::downloadedsize>, nullptr);
        addProperty("filecount", 'i', fileCountOf, nullptr);
        addProperty("filename", 's', filenameOf, nullptr);
        addProperty("filedownloadedsize", 'i', numberOf<&TUpdatePackage::filedownloadedsize>, nullptr);
        addProperty("filetotalsize", 'i', numberOf<&TUpdatePackage::filetotalsize>, nullptr);
        addProperty("isuninstalled", 'b', flagOf<&TUpdatePackage::isuninstalled>, nullptr);
        addProperty("lastdownloadfile", 's', textOf<&TUpdatePackage::lastdownloadfile>, nullptr);
        addProperty("localversion", 'd', decimalOf<&TUpdatePackage::localversion>, nullptr);
        addProperty("mode", 's', textOf<&TUpdatePackage::mode>, nullptr);
        addProperty("name", 's', textOf<&TUpdatePackage::packageName>, nullptr);
        addProperty("parent", 'o', packageParentOf, nullptr);
        addProperty("platform", 's', textOf<&TUpdatePackage::platform>, nullptr);
        addProperty("protectoverwrite", 'b', flagOf<&TUpdatePackage::protectoverwrite>, nullptr);
        addProperty("totalsize", 'i', numberOf<&TUpdatePackage::totalsize>, nullptr);
        addProperty("usechecksum", 'b', flagOf<&TUpdatePackage::usechecksum>, nullptr);
        addProperty("version", 'd', decimalOf<&TUpdatePackage::version>, nullptr);
        addMethod("reinstall", 'b', "", reinstallMethod);
        addMethod("uninstall", 'b', "", uninstallMethod);
        addMethod("update", 'b', "", updateMethod);
    }
};

// --- the global functions -----------------------------------------------------------------------

int32_t clampedSize(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

TNativeValue getPackagesDownloadedFunction(std::span<const TNativeValue>) {
    TClient* client = currentClient();
    return TNativeValue::ofBool(!client || !client->hasPendingRequestWithExtension(TString(".kupd")));
}

TNativeValue getPackagesDownloadCompleteFunction(std::span<const TNativeValue>) {
    return TNativeValue::ofBool(allUpdatePackagesComplete());
}

TNativeValue getBasePackageFunction(std::span<const TNativeValue>) {
    return TNativeValue::ofObject(getBasePackage());
}

TNativeValue getUpdatePackageFunction(std::span<const TNativeValue> args) {
    return TNativeValue::ofObject(args.empty() ? nullptr : getUpdatePackage(args[0].asText()));
}

TNativeValue getDownloadingPackageFunction(std::span<const TNativeValue>) {
    TClient* client = currentClient();
    return TNativeValue::ofObject(client ? getUpdatePackage(client->downloadingPackageName) : nullptr);
}

TNativeValue getDownloadedUpdatePackageSizeFunction(std::span<const TNativeValue>) {
    const TList& batch = downloadingUpdatePackages();
    int64_t sum = 0;
    for (int i = 0; i < batch.count(); ++i) {
        const TUpdatePackage* package = packageAt(batch, i);
        // A complete package counts with its announced size, whatever arrived of it.
        sum += package->downloadcomplete ? package->totalsize : package->downloadedsize;
    }
    return TNativeValue::ofInt(clampedSize(sum));
}

TNativeValue getTotalUpdatePackageSizeFunction(std::span<const TNativeValue>) {
    const TList& batch = downloadingUpdatePackages();
    int64_t sum = 0;
    for (int i = 0; i < batch.count(); ++i) sum += packageAt(batch, i)->totalsize;
    return TNativeValue::ofInt(clampedSize(sum));
}

TNativeValue getDownloadingPackagesCountFunction(std::span<const TNativeValue>) {
    return TNativeValue::ofInt(downloadingUpdatePackages().count());
}

}  // namespace

void setUpdatePackageClassTable(TUpdatePackage* package) {
    package->classTable = TUpdatePackageProperties::get();
}

void registerUpdatePackageFunctions() {
    TUpdatePackageProperties::get();
    new TScriptProperty("getPackagesDownloaded", 'b', "", getPackagesDownloadedFunction);
    new TScriptProperty("getPackagesDownloadComplete", 'b', "", getPackagesDownloadCompleteFunction);
    new TScriptProperty("getBasePackage", 'o', "", getBasePackageFunction);
    new TScriptProperty("getUpdatePackage", 'o', "s", getUpdatePackageFunction);
    new TScriptProperty("getDownloadingPackage", 'o', "", getDownloadingPackageFunction);
    new TScriptProperty("getDownloadedUpdatePackageSize", 'i', "", getDownloadedUpdatePackageSizeFunction);
    new TScriptProperty("getTotalUpdatePackageSize", 'i', "", getTotalUpdatePackageSizeFunction);
    new TScriptProperty("getDownloadingPackagesCount", 'i', "", getDownloadingPackagesCountFunction);
}
