/*
 * Keeps a drawing's layers, text styles and entities, and hands out ids from one counter, so no id
 * is shared between a table record and an entity. Entities live in a map that owns them, while a
 * separate vector of ids holds the drawing order. Append and Erase must change both together, and
 * each successful change raises the revision.
 */
#include "cadhost/Database.h"

namespace cadhost {

// Folds only a to z, so "Wall" equals "WALL" ('a' is 97, less 32 gives 65), while bytes above 127
// must match exactly.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

template <class R>
const R* SymbolTable<R>::Find(std::string_view name) const
{
    for (const R& r : m_Records)
        if (SameName(r.Name, name))
            return &r;
    return nullptr;
}

// The pointer aims into the record vector, so adding a record to the same table can invalidate it.
template <class R>
R* SymbolTable<R>::Find(std::string_view name)
{
    for (R& r : m_Records)
        if (SameName(r.Name, name))
            return &r;
    return nullptr;
}

template class SymbolTable<LayerRecord>;
template class SymbolTable<TextStyleRecord>;

Database::Database()
{
    LayerRecord zero;
    zero.Name = "0";
    AddLayer(zero);
    TextStyleRecord standard;
    standard.Name = "Standard";
    standard.FontFile = "txt";
    AddTextStyle(standard);
    // The two built-in records took ids 1 and 2 and raised the revision; a new drawing still has
    // to start at 0.
    m_Revision = 0;
}

ObjectId Database::Append(std::unique_ptr<Entity> entity)
{
    if (!entity)
        return kNullId;
    const ObjectId id = m_NextId++;
    entity->m_Id = id;
    m_Order.push_back(id);
    m_Entities.emplace(id, std::move(entity));
    ++m_Revision;
    return id;
}

bool Database::Erase(ObjectId id)
{
    auto it = m_Entities.find(id);
    if (it == m_Entities.end())
        return false;
    m_Entities.erase(it);
    std::erase(m_Order, id);
    ++m_Revision;
    return true;
}

Entity* Database::Get(ObjectId id)
{
    auto it = m_Entities.find(id);
    return it == m_Entities.end() ? nullptr : it->second.get();
}

const Entity* Database::Get(ObjectId id) const
{
    auto it = m_Entities.find(id);
    return it == m_Entities.end() ? nullptr : it->second.get();
}

ObjectId Database::AddLayer(LayerRecord record)
{
    if (record.Name.empty() || m_Layers.Has(record.Name))
        return kNullId;
    record.Id = m_NextId++;
    m_Layers.m_Records.push_back(std::move(record));
    ++m_Revision;
    // The record was moved from, so the id is read from the stored copy.
    return m_Layers.m_Records.back().Id;
}

ObjectId Database::AddTextStyle(TextStyleRecord record)
{
    if (record.Name.empty() || m_Styles.Has(record.Name))
        return kNullId;
    record.Id = m_NextId++;
    m_Styles.m_Records.push_back(std::move(record));
    ++m_Revision;
    return m_Styles.m_Records.back().Id;
}

int Database::EffectiveColor(const Entity& e) const
{
    // Any index outside 1 to 255, such as 0 or 256, falls through to the layer's colour.
    if (e.ColorIndex >= 1 && e.ColorIndex <= 255)
        return e.ColorIndex;
    const LayerRecord* layer = m_Layers.Find(e.Layer);
    return layer ? layer->ColorIndex : 7;
}

}  // namespace cadhost
