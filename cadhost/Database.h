#pragma once
// Drawing database: the layer and text-style tables and the model space, in drawing order.

#include <concepts>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cadhost/Entities.h"

namespace cadhost {

struct LayerRecord {
    ObjectId Id = kNullId;
    std::string Name;
    int ColorIndex = 7;
    bool Off = false;
    bool Frozen = false;
    bool Locked = false;
    bool FrozenInNewViewports = false;
    std::string Linetype = "CONTINUOUS";
};

struct TextStyleRecord {
    ObjectId Id = kNullId;
    std::string Name;
    std::string FontFile;
    std::string BigFontFile;
    double FixedHeight = 0.0;
    double WidthFactor = 1.0;
};

// Symbol table: names compare without regard to ASCII case.
template <class R>
class SymbolTable
{
public:
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    const R* Find(std::string_view name) const;
    R* Find(std::string_view name);
    const std::vector<R>& Records() const { return m_Records; }
    std::size_t Size() const { return m_Records.size(); }

private:
    friend class Database;
    std::vector<R> m_Records;
};

bool SameName(std::string_view a, std::string_view b);

// What a drawing read from DXF holds beyond the model (Dxf.cpp): written back unchanged.
struct DxfSource;

class Database
{
public:
    // A new drawing: layer "0" (colour 7) and text style "Standard".
    Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    Database(Database&&) = default;
    Database& operator=(Database&&) = default;

    // Appends to model space; a layer named by the entity that is missing is not created.
    ObjectId Append(std::unique_ptr<Entity> entity);
    template <class T>
    requires std::derived_from<T, Entity> ObjectId Append(const T& entity)
    {
        return Append(std::unique_ptr<Entity>(std::make_unique<T>(entity)));
    }
    bool Erase(ObjectId id);
    Entity* Get(ObjectId id);
    const Entity* Get(ObjectId id) const;
    template <class T>
    T* GetAs(ObjectId id)
    {
        return EntityCast<T>(Get(id));
    }
    // Ids of the model-space entities in drawing order.
    const std::vector<ObjectId>& ModelSpace() const { return m_Order; }
    std::size_t EntityCount() const { return m_Order.size(); }

    const SymbolTable<LayerRecord>& Layers() const { return m_Layers; }
    const SymbolTable<TextStyleRecord>& TextStyles() const { return m_Styles; }
    LayerRecord* FindLayer(std::string_view name) { return m_Layers.Find(name); }
    TextStyleRecord* FindTextStyle(std::string_view name) { return m_Styles.Find(name); }
    // Adds a record; kNullId when the name is empty or taken.
    ObjectId AddLayer(LayerRecord record);
    ObjectId AddTextStyle(TextStyleRecord record);

    // Colour index an entity shows: its own, or its layer's when by layer (7 without layer).
    int EffectiveColor(const Entity& e) const;

    // Number of changes since creation; grows on every append, erase or table change.
    unsigned long Revision() const { return m_Revision; }
    void Touch() { ++m_Revision; }

    // The DXF file the drawing was read from, as far as the model does not hold it; null for a
    // drawing not read from a file.
    const DxfSource* Source() const { return m_Source.get(); }
    void SetSource(std::shared_ptr<const DxfSource> source) { m_Source = std::move(source); }

private:
    ObjectId m_NextId = 1;
    unsigned long m_Revision = 0;
    std::map<ObjectId, std::unique_ptr<Entity>> m_Entities;
    std::vector<ObjectId> m_Order;
    SymbolTable<LayerRecord> m_Layers;
    SymbolTable<TextStyleRecord> m_Styles;
    std::shared_ptr<const DxfSource> m_Source;
};

}  // namespace cadhost
