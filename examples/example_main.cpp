// Writes a property-set collection as XML, prints it, reads it back and checks that nothing
// changed on the way.

#include <cstdio>
#include <exception>
#include <vector>

#include "rvkArray.h"
#include "rvkColor.h"
#include "rvkPropertySet.h"
#include "rvkPropertyXmlSerializer.h"
#include "rvkVariant.h"
#include "rvkVector3.h"
#include "rvkXmlDocument.h"

namespace {

rvk::ref<rvk::PropertySetCollection> buildCollection()
{
    rvk::ref<rvk::PropertySetCollection> collection = new rvk::PropertySetCollection;

    rvk::ref<rvk::PropertySet> view = new rvk::PropertySet("View");
    view->setValue("cameraPosition", rvk::Variant(rvk::Vec3d(10.0, -2.5, 1.0 / 3.0)));
    view->setValue("background", rvk::Variant(rvk::Color3f(0.1f, 0.2f, 0.3f)));
    view->setValue("perspective", rvk::Variant(true));
    view->setValue("fieldOfView", rvk::Variant(40.0f));
    collection->addPropertySet(view.p());

    rvk::ref<rvk::PropertySet> part = new rvk::PropertySet("Part");
    part->setValue("id", rvk::Variant(12));
    part->setValue("mask", rvk::Variant(4294967295u));
    part->setValue("name", rvk::Variant(rvk::String(u"Bracket \u00e9 <left>")));
    part->setValue("opacity", rvk::Variant(0.75));
    part->setValue("levels", rvk::Variant(std::vector<rvk::Variant>{rvk::Variant(1), rvk::Variant(2.5), rvk::Variant("top")}));
    collection->addPropertySet(part.p());

    return collection;
}

bool sameCollections(const rvk::PropertySetCollection& a, const rvk::PropertySetCollection& b)
{
    if (a.count() != b.count())
    {
        return false;
    }
    for (size_t i = 0; i < a.count(); ++i)
    {
        if (!(*a.propertySet(i) == *b.propertySet(i)))
        {
            return false;
        }
    }
    return true;
}

int run()
{
    rvk::ref<rvk::PropertySetCollection> original = buildCollection();

    rvk::ref<rvk::XmlDocument> document = rvk::XmlDocument::create();
    rvk::XmlElement* root = document->createRootElement("Properties", -1, rvk::XML_DEFAULT_NAMESPACE);
    rvk::PropertyXmlSerializer::toXml(*original, root);

    rvk::Array<unsigned char> buffer;
    document->printToBuffer(buffer);
    std::fwrite(buffer.ptr(), 1, buffer.size(), stdout);

    rvk::ref<rvk::XmlDocument> reread = rvk::XmlDocument::create();
    if (!reread->parseBuffer(buffer))
    {
        std::puts("round trip failed: the printed XML does not parse");
        return 1;
    }

    const rvk::XmlElement* rereadRoot = reread->rootElement("Properties");
    const rvk::XmlElement* collectionElement = rereadRoot ? rereadRoot->firstChildElement("PropertySetCollection") : nullptr;
    if (!collectionElement)
    {
        std::puts("round trip failed: no property-set collection in the document");
        return 1;
    }

    rvk::PropertySetCollection readBack;
    rvk::PropertyXmlSerializer::fromXml(*collectionElement, &readBack);

    if (!sameCollections(*original, readBack))
    {
        std::puts("round trip failed: the collection read back differs");
        return 1;
    }

    std::puts("round trip ok");
    return 0;
}

}  // namespace

int main()
{
    try
    {
        return run();
    }
    catch (const std::exception& e)
    {
        std::printf("round trip failed: %s\n", e.what());
        return 1;
    }
}
