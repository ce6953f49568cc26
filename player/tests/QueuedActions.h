// The local player's waiting client-side actions as texts "weapon type ['param','param']", oldest
// first, for tests that compare what waits.
#pragma once

#include <string>
#include <vector>

#include "base/TList.h"
#include "player/ClientSideActions.h"
#include "player/TPlayer.h"
#include "script/TKelnoVar.h"

inline std::vector<std::string> queuedClientSideActions(TPlayer& player) {
    std::vector<std::string> out;
    if (!player.clientSideActions) return out;
    for (int i = 0; i < player.clientSideActions->count(); ++i) {
        auto* record = static_cast<TClientSideAction*>(player.clientSideActions->get(i));
        std::string line = std::string(record->action.text(), static_cast<size_t>(record->action.length())) +
                           " " + std::string(record->type.text(), static_cast<size_t>(record->type.length()));
        if (record->params) {
            // Each parameter quoted: one empty parameter is not none.
            line += " [";
            for (int k = 0; k < record->params->getArraySize(); ++k) {
                const TString cell = record->params->getArrayCellString(k);
                if (k) line += ",";
                line += "'";
                line.append(cell.text(), static_cast<size_t>(cell.length()));
                line += "'";
            }
            line += "]";
        }
        out.push_back(line);
    }
    return out;
}
