#pragma once

#include "Config/I_DynamicConfig.h"

#include <QHash>

#include <memory>

namespace KeltoManager::Config {

class DynamicConfig final : public I_DynamicConfig {
public:
    DynamicConfig();
    // Copies share the field list, as `assign` does.
    DynamicConfig(const DynamicConfig& other) = default;
    DynamicConfig& operator=(const DynamicConfig& other) = default;
    ~DynamicConfig() override = default;

    // A record with fields of its own, equal in names, types, values and order.
    DynamicConfig deepCopy() const;

    Field* addField(const QString& name) override;
    Field* getField(const QString& name) override;
    void removeField(const QString& name) override;
    const FieldList* fields() const override;
    void printAllFields() const override;
    bool hasField(const QString& name) const override;
    QString toString() const override;
    void fromString(const QString& text) override;
    void assign(const I_DynamicConfig* other) override;
    void copyFields(const I_DynamicConfig* other) override;

private:
    // The shared list owns its fields and indexes them by name.
    struct Storage {
        Storage() = default;
        Storage(const Storage&) = delete;
        Storage& operator=(const Storage&) = delete;
        ~Storage() { qDeleteAll(ordered); }
        FieldList ordered;
        QHash<QString, Field*> byName;
    };

    static QString valueText(const Field& field);
    Field* find(const QString& name) const;

    std::shared_ptr<Storage> storage;
};

} // namespace KeltoManager::Config
