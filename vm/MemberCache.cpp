#include "vm/MemberCache.h"

#include "vm/NameResolution.h"

namespace vm {

namespace {

// The variables memberOfSameClass found last, oldest first replaced.
struct FoundMember {
    const TKelnoVar* holder = nullptr;
    // Kept alive here, so that no other text takes its address.
    TString name;
    uint64_t stamp = 0;
    TKelnoVar* variable = nullptr;
};

constexpr int foundMemberCount = 4;
// Never freed: the texts it holds must not outlive the table of interned texts at exit.
FoundMember* const foundMembers = new FoundMember[foundMemberCount];
int nextFoundMember = 0;

}  // namespace

TKelnoVar* memberOfSameClass(NameCache& entry, const TScriptCom& command, TKelnoVar* holder) {
    if (entry.member != NameCache::Member::holderVariable) return nullptr;
    const TList* joined = holder->joinedObjects;
    if (joined && joined->count() > 0) return nullptr;
    const uint64_t stamp = THashList::lastStamp();
    if (!entry.holderClass.same(holder->classTable.get(), entry.memberLastStamp == stamp)) return nullptr;
    THashList* variables = holder->variables;
    if (!variables) return nullptr;
    TKelnoVar* variable = nullptr;
    for (int i = 0; i < foundMemberCount; ++i) {
        const FoundMember& found = foundMembers[i];
        if (found.holder == holder && found.stamp == stamp && found.name.sharesBufferWith(command.text)) {
            variable = found.variable;
            break;
        }
    }
    if (!variable) {
        variable = static_cast<TKelnoVar*>(variables->findHashed(command.textHash, command.text));
        if (!variable) return nullptr;
        foundMembers[nextFoundMember] = {holder, command.text, stamp, variable};
        nextFoundMember = (nextFoundMember + 1) % foundMemberCount;
    }
    entry.memberHolder = holder;
    entry.memberLastStamp = stamp;
    entry.holderVariables.take(variables);
    entry.memberVariable = variable;
    entry.memberPlainVariable = variable->isPlainClass() ? variable : nullptr;
    return variable;
}

TKelnoVar* memberVariableInPlace(TScriptMachineImpl* machine, const TScriptCom& command, TKelnoVar* holder) {
    TKelnoVar* variable = memberVariableHit(command, holder);
    if (!variable && resolutionCachesOnFlag && command.nameCache) {
        variable = memberOfSameClass(*command.nameCache, command, holder);
        if (variable && !variable->isPlainClass()) return nullptr;
    }
    if (!variable) {
        TScriptProperty* property = nullptr;
        resolveCommandName(machine, command, holder, false, property, variable);
        if (property || !variable || !variable->isPlainClass()) return nullptr;
    }
    if (variable->valueKind == TKelnoVar::valueObject && variable->reference) return nullptr;
    return variable;
}

}  // namespace vm
