// Entry points of cases.

#include "tovWQFxBindingTypes.h"

using tov::Image;
using tov::PropertySetCollection;
using tov::Str;
using tov::wqfx::Case;
using tov::wqfx::File;

// A refused case claims no id.
TOVB_FUNC(new_Case___, Case*,
          ::tovbind::adoptUnlessRefused<Case>(
              "new_Case", [&] { return new Case(a0, a1, a2, a3); }, [](const Case& made) { return made.id() < 0; }),
          File*, const Str&, int, int)
TOVB_DELETE(delete_Case___, Case)
TOVB_METHOD(Case_databaseId___, Case, int, self.databaseId())
TOVB_METHOD(Case_imageName___, Case, Str, self.imageName(a0), size_t)
// Images read from the file are new objects that nothing references: handed over with count 0.
TOVB_METHOD(Case_image___, Case, const Image*, self.image(a0), size_t)
TOVB_METHOD(Case_addImage___, Case, bool, self.addImage(a0, a1), const Str&, Image*)
TOVB_METHOD(Case_properties___, Case, PropertySetCollection*, self.properties())
TOVB_METHOD(Case_setProperties___, Case, bool, self.setProperties(a0), PropertySetCollection*)
TOVB_METHOD(Case_Id_get___, Case, int, self.id())
TOVB_REFUSING_METHOD(Case_Name_set___, Case, self.setName(a0), const Str&)
TOVB_METHOD(Case_Name_get___, Case, Str, self.name())
TOVB_REFUSING_METHOD(Case_Description_set___, Case, self.setDescription(a0), const Str&)
TOVB_METHOD(Case_Description_get___, Case, Str, self.description())
TOVB_REFUSING_METHOD(Case_Snapshot_set___, Case, self.setSnapshot(a0), Image*)
TOVB_METHOD(Case_Snapshot_get___, Case, const Image*, self.snapshot())
TOVB_METHOD(Case_ImageCount_get___, Case, size_t, self.imageCount())
TOVB_UPCAST(Case_SWIGUpcast___, Case, tov::RefCountedObject)
