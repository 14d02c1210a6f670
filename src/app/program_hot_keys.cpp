#include "app/program_hot_keys.h"

#include "app/hot_key_table.h"
#include "platform/desktop_hot_keys.h"

HotKeysFactory ProgramHotKeys()
{
    return [](HotKeys::Handler onHotKey) {
        QHash<QByteArray, QString> descriptions;
        for (const HotKeyDesign &design : hotKeyTable) {
            descriptions.insert(design.atomName, QString::fromUtf8(design.description));
        }
        return MakeDesktopHotKeys(std::move(onHotKey), descriptions);
    };
}
