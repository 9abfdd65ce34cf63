// The flat entry points of the two libraries as a managed client declares them, the callbacks
// through which both libraries raise pending exceptions, and a string handle that frees itself.
// Compiled into every managed program of the kit (the example and the acceptance client).

using System;
using System.Runtime.InteropServices;

static class Core
{
    const string Lib = "TorvaneModelKitCore_impl";
    const string P = "CSharp_TorvanefTorvaneModelKit_";

    [DllImport(Lib)] public static extern void SWIGRegisterExceptionCallbacks_TovCore_module(
        Callbacks.Exception a, Callbacks.Exception b, Callbacks.Exception c, Callbacks.Exception d, Callbacks.Exception e,
        Callbacks.Exception f, Callbacks.Exception g, Callbacks.Exception h, Callbacks.Exception i, Callbacks.Exception j,
        Callbacks.Exception k);
    [DllImport(Lib)] public static extern void SWIGRegisterExceptionArgumentCallbacks_TovCore_module(
        Callbacks.Argument a, Callbacks.Argument b, Callbacks.Argument c);

    // Every text of the kit crosses here.
    [DllImport(Lib, EntryPoint = P + "new_Str__SWIG_2___", CharSet = CharSet.Unicode)]
    public static extern IntPtr new_Str([MarshalAs(UnmanagedType.CustomMarshaler, MarshalTypeRef = typeof(WholeText))] string text);
    [DllImport(Lib, EntryPoint = P + "delete_Str___")] public static extern void delete_Str(IntPtr s);
    [DllImport(Lib, EntryPoint = P + "Str_c_str___")] public static extern IntPtr Str_c_str(IntPtr s);
    [DllImport(Lib, EntryPoint = P + "RefCountedObject_addRef___")] public static extern void addRef(IntPtr o);
    [DllImport(Lib, EntryPoint = P + "RefCountedObject_refCount___")] public static extern int refCount(IntPtr o);
    [DllImport(Lib, EntryPoint = P + "CoreComponent_initialize__SWIG_2___")] public static extern IntPtr initialize();
    [DllImport(Lib, EntryPoint = P + "delete_Instance___")] public static extern void delete_Instance(IntPtr i);

    [DllImport(Lib, EntryPoint = P + "new_FloatArr__SWIG_0___")] public static extern IntPtr new_FloatArr();
    [DllImport(Lib, EntryPoint = P + "FloatArr_Add___")] public static extern void FloatArr_Add(IntPtr v, float x);
    [DllImport(Lib, EntryPoint = P + "FloatArr_size___")] public static extern uint FloatArr_size(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "FloatArr_getitem___")] public static extern float FloatArr_getitem(IntPtr v, int index);
    [DllImport(Lib, EntryPoint = P + "delete_FloatArr___")] public static extern void delete_FloatArr(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "new_IntArr__SWIG_0___")] public static extern IntPtr new_IntArr();
    [DllImport(Lib, EntryPoint = P + "IntArr_Add___")] public static extern void IntArr_Add(IntPtr v, int x);
    [DllImport(Lib, EntryPoint = P + "IntArr_size___")] public static extern uint IntArr_size(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "IntArr_getitem___")] public static extern int IntArr_getitem(IntPtr v, int index);
    [DllImport(Lib, EntryPoint = P + "delete_IntArr___")] public static extern void delete_IntArr(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "Vec3fArr_size___")] public static extern uint Vec3fArr_size(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "Vec3fArr_getitem___")] public static extern IntPtr Vec3fArr_getitem(IntPtr v, int index);
    [DllImport(Lib, EntryPoint = P + "new_Vec3fArr__SWIG_0___")] public static extern IntPtr new_Vec3fArr();
    [DllImport(Lib, EntryPoint = P + "Vec3fArr_Add___")] public static extern void Vec3fArr_Add(IntPtr v, IntPtr x);
    [DllImport(Lib, EntryPoint = P + "new_Vec3f__SWIG_2___")] public static extern IntPtr new_Vec3f(float x, float y, float z);
    [DllImport(Lib, EntryPoint = P + "delete_Vec3f___")] public static extern void delete_Vec3f(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "delete_Vec3fArr___")] public static extern void delete_Vec3fArr(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "Vec3f_X_get___")] public static extern float Vec3f_X_get(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "Vec3f_Y_get___")] public static extern float Vec3f_Y_get(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "Vec3f_Z_get___")] public static extern float Vec3f_Z_get(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "new_Mat4d__SWIG_0___")] public static extern IntPtr new_Mat4d();
    [DllImport(Lib, EntryPoint = P + "Mat4d_rowCol___")] public static extern double Mat4d_rowCol(IntPtr m, int row, int column);
    [DllImport(Lib, EntryPoint = P + "Mat4d_setRowCol___")] public static extern void Mat4d_setRowCol(IntPtr m, int row, int column, double value);
    [DllImport(Lib, EntryPoint = P + "delete_Mat4d___")] public static extern void delete_Mat4d(IntPtr m);
    [DllImport(Lib, EntryPoint = P + "new_Image__SWIG_0___")] public static extern IntPtr new_Image();
    [DllImport(Lib, EntryPoint = P + "Image_setFromRgb___")] public static extern void Image_setFromRgb(IntPtr i, byte[] rgb, uint width, uint height);
    [DllImport(Lib, EntryPoint = P + "Image_getAsRgb___")] public static extern void Image_getAsRgb(IntPtr i, byte[] rgb, uint byteCount);
    [DllImport(Lib, EntryPoint = P + "Image_Width_get___")] public static extern uint Image_Width_get(IntPtr i);
    [DllImport(Lib, EntryPoint = P + "Image_Height_get___")] public static extern uint Image_Height_get(IntPtr i);
    [DllImport(Lib, EntryPoint = P + "delete_Image___")] public static extern void delete_Image(IntPtr i);
    [DllImport(Lib, EntryPoint = P + "new_PropertySetCollection__SWIG_0___")] public static extern IntPtr new_PropertySetCollection();
    [DllImport(Lib, EntryPoint = P + "PropertySetCollection_addPropertySet___")] public static extern void PropertySetCollection_addPropertySet(IntPtr c, IntPtr s);
    [DllImport(Lib, EntryPoint = P + "PropertySetCollection_Count_get___")] public static extern uint PropertySetCollection_Count_get(IntPtr c);
    [DllImport(Lib, EntryPoint = P + "delete_PropertySetCollection___")] public static extern void delete_PropertySetCollection(IntPtr c);
    [DllImport(Lib, EntryPoint = P + "new_PropertySet__SWIG_0___")] public static extern IntPtr new_PropertySet(IntPtr classType);
    [DllImport(Lib, EntryPoint = P + "PropertySet_setValue___")] public static extern void PropertySet_setValue(IntPtr s, IntPtr key, IntPtr value);
    [DllImport(Lib, EntryPoint = P + "delete_PropertySet___")] public static extern void delete_PropertySet(IntPtr s);
    [DllImport(Lib, EntryPoint = P + "new_Variant__SWIG_4___")] public static extern IntPtr new_Variant(double x);
    [DllImport(Lib, EntryPoint = P + "new_Variant__SWIG_9___")] public static extern IntPtr new_Variant_Str(IntPtr s);
    [DllImport(Lib, EntryPoint = P + "delete_Variant___")] public static extern void delete_Variant(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "RefCountedObject_release___")] public static extern void RefCountedObject_release(IntPtr o);

    // A string's text as UTF-8, handed back through the string callback (Callbacks.Register).
    [DllImport(Lib)] public static extern void SWIGRegisterStringCallback_TovCore_module(Callbacks.Text callback);
    [DllImport(Lib, EntryPoint = P + "Str_toUtf8___")] public static extern IntPtr Str_toUtf8(IntPtr s);
    // Lent: a set inside the collection, valid while the collection holds it.
    [DllImport(Lib, EntryPoint = P + "PropertySetCollection_propertySet___")]
    public static extern IntPtr PropertySetCollection_propertySet(IntPtr c, uint setIndex);
    [DllImport(Lib, EntryPoint = P + "PropertySet_ClassType_get___")] public static extern IntPtr PropertySet_ClassType_get(IntPtr s);
    [DllImport(Lib, EntryPoint = P + "PropertySet_value___")] public static extern IntPtr PropertySet_value(IntPtr s, IntPtr key);
    [DllImport(Lib, EntryPoint = P + "Variant_getString___")] public static extern IntPtr Variant_getString(IntPtr v);
    [DllImport(Lib, EntryPoint = P + "Variant_getDouble___")] public static extern double Variant_getDouble(IntPtr v);
}

static class Fx
{
    const string Lib = "TorvaneModelKitWQFx_impl";
    const string P = "CSharp_TorvanefTorvaneModelKitfWQFx_";

    [DllImport(Lib)] public static extern void SWIGRegisterExceptionCallbacks_TovWQFx_module(
        Callbacks.Exception a, Callbacks.Exception b, Callbacks.Exception c, Callbacks.Exception d, Callbacks.Exception e,
        Callbacks.Exception f, Callbacks.Exception g, Callbacks.Exception h, Callbacks.Exception i, Callbacks.Exception j,
        Callbacks.Exception k);
    [DllImport(Lib)] public static extern void SWIGRegisterExceptionArgumentCallbacks_TovWQFx_module(
        Callbacks.Argument a, Callbacks.Argument b, Callbacks.Argument c);

    [DllImport(Lib, EntryPoint = P + "WQFxComponent_initialize___")] public static extern uint WQFxComponent_initialize(IntPtr instance);
    [DllImport(Lib, EntryPoint = P + "WQFxComponent_version___")] public static extern int WQFxComponent_version();
    [DllImport(Lib, EntryPoint = P + "new_FileSettings___")] public static extern IntPtr new_FileSettings();
    [DllImport(Lib, EntryPoint = P + "FileSettings_Binary_set___")] public static extern void FileSettings_Binary_set(IntPtr s, uint binary);
    [DllImport(Lib, EntryPoint = P + "FileSettings_Binary_get___")] public static extern uint FileSettings_Binary_get(IntPtr s);
    [DllImport(Lib, EntryPoint = P + "FileSettings_CompressionLevel_set___")] public static extern void FileSettings_CompressionLevel_set(IntPtr s, int level);
    [DllImport(Lib, EntryPoint = P + "FileSettings_CompressionLevel_get___")] public static extern int FileSettings_CompressionLevel_get(IntPtr s);
    // Lent: a string inside the settings, valid while they live; never passed to Core.delete_Str.
    [DllImport(Lib, EntryPoint = P + "FileSettings_VendorName_get___")] public static extern IntPtr FileSettings_VendorName_get(IntPtr s);
    [DllImport(Lib, EntryPoint = P + "delete_FileSettings___")] public static extern void delete_FileSettings(IntPtr s);
    [DllImport(Lib, EntryPoint = P + "FileSettings_Password_set___")] public static extern void FileSettings_Password_set(IntPtr s, IntPtr p);
    [DllImport(Lib, EntryPoint = P + "FileSettings_CreateDigitalSignature_set___")] public static extern void FileSettings_CreateDigitalSignature_set(IntPtr s, uint on);
    [DllImport(Lib, EntryPoint = P + "FileSettings_ApplicationName_set___")] public static extern void FileSettings_ApplicationName_set(IntPtr s, IntPtr n);
    [DllImport(Lib, EntryPoint = P + "FileSettings_VendorName_set___")] public static extern void FileSettings_VendorName_set(IntPtr s, IntPtr n);
    [DllImport(Lib, EntryPoint = P + "NodeBlock_setNodes__SWIG_3___")] public static extern uint NodeBlock_setNodesVec3f(IntPtr b, IntPtr nodes);
    [DllImport(Lib, EntryPoint = P + "ElementTypeArr_Add___")] public static extern void ElementTypeArr_Add(IntPtr v, int type);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_setElements__SWIG_0___")]
    public static extern void ElementBlock_setElements(IntPtr b, IntPtr types, IntPtr nodes, IntPtr ids);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_elementGroupElementCount___")] public static extern uint ElementBlock_elementGroupElementCount(IntPtr b, uint groupIndex);
    [DllImport(Lib, EntryPoint = P + "GeometryBlock_setElementBlocks___")]
    public static extern uint GeometryBlock_setElementBlocks(IntPtr b, uint geometryIndex, IntPtr elementBlockIds, IntPtr partIds);
    [DllImport(Lib, EntryPoint = P + "GeometryBlock_elementBlockIds___")] public static extern IntPtr GeometryBlock_elementBlockIds(IntPtr b, uint geometryIndex, uint stateIndex);
    [DllImport(Lib, EntryPoint = P + "GeometryInfoBlock_partId___")] public static extern int GeometryInfoBlock_partId(IntPtr b, uint geometryIndex, uint partIndex);
    [DllImport(Lib, EntryPoint = P + "StateInfoBlock_stateId___")] public static extern int StateInfoBlock_stateId(IntPtr b, uint stateIndex);
    [DllImport(Lib, EntryPoint = P + "ResultBlock_Name_set___")] public static extern void ResultBlock_Name_set(IntPtr b, IntPtr name);
    [DllImport(Lib, EntryPoint = P + "ResultBlock_stateIndex___")] public static extern uint ResultBlock_stateIndex(IntPtr b, int stateId);
    [DllImport(Lib, EntryPoint = P + "TransformationResultBlock_addTransformationResultValuesBlock__SWIG_0___")]
    public static extern uint TransformationResultBlock_addForState(IntPtr b, int valuesBlockId, int stateId);
    [DllImport(Lib, EntryPoint = P + "TransformationResultBlock_Name_set___")] public static extern void TransformationResultBlock_Name_set(IntPtr b, IntPtr name);
    [DllImport(Lib, EntryPoint = P + "TransformationResultBlock_Name_get___")] public static extern IntPtr TransformationResultBlock_Name_get(IntPtr b);
    // What a reader and a writer of every block kind needs beyond the calls above. A count or an
    // index is named for what it counts; an index runs from 0 below the count of its kind.
    [DllImport(Lib, EntryPoint = P + "File_isWQFxFile___")] public static extern uint File_isWQFxFile(IntPtr fileName);
    [DllImport(Lib, EntryPoint = P + "Block_checkValidity___")] public static extern uint Block_checkValidity(IntPtr b);

    [DllImport(Lib, EntryPoint = P + "NodeBlock_allocateNodes___")] public static extern uint NodeBlock_allocateNodes(IntPtr b, uint nodeCount);
    [DllImport(Lib, EntryPoint = P + "NodeBlock_addNode__SWIG_0___")]
    public static extern uint NodeBlock_addNodeWithId(IntPtr b, float x, float y, float z, int nodeId);
    [DllImport(Lib, EntryPoint = P + "NodeBlock_addNode__SWIG_1___")] public static extern uint NodeBlock_addNodeXyz(IntPtr b, float x, float y, float z);
    [DllImport(Lib, EntryPoint = P + "NodeBlock_setNodes__SWIG_0___")]
    public static extern uint NodeBlock_setNodesWithIds(IntPtr b, IntPtr floats, IntPtr nodeIds);
    [DllImport(Lib, EntryPoint = P + "NodeBlock_NodeCount_get___")] public static extern uint NodeBlock_NodeCount_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "NodeBlock_nodeIds___")] public static extern IntPtr NodeBlock_nodeIds(IntPtr b);

    [DllImport(Lib, EntryPoint = P + "ElementBlock_addElement__SWIG_2___")]
    public static extern uint ElementBlock_addElement(IntPtr b, int type, int[] nodes, uint nodeIndexCount, int elementId);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_ElementCount_get___")] public static extern uint ElementBlock_ElementCount_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_elementGroupElementNodeCount___")]
    public static extern uint ElementBlock_elementGroupElementNodeCount(IntPtr b, uint groupIndex);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_elementIndices___")]
    public static extern uint ElementBlock_elementIndices(IntPtr b, uint groupIndex, IntPtr elementIndices);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_NodeBlockId_get___")] public static extern int ElementBlock_NodeBlockId_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_HasElementIds_get___")] public static extern uint ElementBlock_HasElementIds_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_ReferNodesByIds_get___")] public static extern uint ElementBlock_ReferNodesByIds_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_nodesPerElement___")] public static extern uint ElementBlock_nodesPerElement(int type);

    [DllImport(Lib, EntryPoint = P + "GeometryBlock_addElementBlock___")]
    public static extern uint GeometryBlock_addElementBlock(IntPtr b, uint geometryIndex, int elementBlockId, int partId);
    [DllImport(Lib, EntryPoint = P + "GeometryBlock_GeometryCountPerState_get___")]
    public static extern uint GeometryBlock_GeometryCountPerState_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "GeometryInfoBlock_partCount___")] public static extern uint GeometryInfoBlock_partCount(IntPtr b, uint geometryIndex);
    [DllImport(Lib, EntryPoint = P + "GeometryInfoBlock_GeometryCountPerState_get___")]
    public static extern uint GeometryInfoBlock_GeometryCountPerState_get(IntPtr b);

    [DllImport(Lib, EntryPoint = P + "StateInfoBlock_stateIndex___")] public static extern uint StateInfoBlock_stateIndex(IntPtr b, int stateId);
    [DllImport(Lib, EntryPoint = P + "StateInfoBlock_stateReferenceValueType___")]
    public static extern int StateInfoBlock_stateReferenceValueType(IntPtr b, uint stateIndex);
    [DllImport(Lib, EntryPoint = P + "StateInfoBlock_addGroupInfo___")]
    public static extern uint StateInfoBlock_addGroupInfo(IntPtr b, int groupId, IntPtr name, IntPtr stateIds);
    [DllImport(Lib, EntryPoint = P + "StateInfoBlock_groupCount___")] public static extern uint StateInfoBlock_groupCount(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "StateInfoBlock_groupId___")] public static extern int StateInfoBlock_groupId(IntPtr b, uint groupIndex);
    [DllImport(Lib, EntryPoint = P + "StateInfoBlock_groupName___")] public static extern IntPtr StateInfoBlock_groupName(IntPtr b, uint groupIndex);
    [DllImport(Lib, EntryPoint = P + "StateInfoBlock_groupStateIds___")] public static extern IntPtr StateInfoBlock_groupStateIds(IntPtr b, uint groupIndex);

    [DllImport(Lib, EntryPoint = P + "ResultBlock_Type_get___")] public static extern int ResultBlock_Type_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "ResultBlock_Mapping_get___")] public static extern int ResultBlock_Mapping_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "ResultBlock_ResultId_get___")] public static extern int ResultBlock_ResultId_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "ResultBlock_StateCount_get___")] public static extern uint ResultBlock_StateCount_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "ResultBlock_stateId___")] public static extern int ResultBlock_stateId(IntPtr b, uint stateIndex);
    [DllImport(Lib, EntryPoint = P + "ResultBlock_setResultValuesBlocks__SWIG_0___")]
    public static extern uint ResultBlock_setResultValuesBlocks(IntPtr b, IntPtr resultValuesBlockIds, int stateId);
    [DllImport(Lib, EntryPoint = P + "ResultBlock_RelativeDisplacementResults_set___")]
    public static extern void ResultBlock_RelativeDisplacementResults_set(IntPtr b, uint relative);
    [DllImport(Lib, EntryPoint = P + "ResultBlock_RelativeDisplacementResults_get___")]
    public static extern uint ResultBlock_RelativeDisplacementResults_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "ResultBlock_setDefaultDisplacementScaleFactor___")]
    public static extern void ResultBlock_setDefaultDisplacementScaleFactor(IntPtr b, float scaleFactor);
    [DllImport(Lib, EntryPoint = P + "ResultBlock_defaultDisplacementScaleFactor___")]
    public static extern float ResultBlock_defaultDisplacementScaleFactor(IntPtr b);

    [DllImport(Lib, EntryPoint = P + "ResultValuesBlock_Dimension_get___")] public static extern int ResultValuesBlock_Dimension_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "ResultValuesBlock_mapToBlockId___")] public static extern int ResultValuesBlock_mapToBlockId(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "ResultValuesBlock_HasMapToItemIds_get___")]
    public static extern uint ResultValuesBlock_HasMapToItemIds_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "ResultValuesBlock_mapToItemIds___")] public static extern IntPtr ResultValuesBlock_mapToItemIds(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "ResultValuesBlock_allocateResultValues___")]
    public static extern uint ResultValuesBlock_allocateResultValues(IntPtr b, int valueCount);
    [DllImport(Lib, EntryPoint = P + "ResultValuesBlock_addResultValue1d__SWIG_1___")]
    public static extern uint ResultValuesBlock_addResultValue1d(IntPtr b, float value);
    [DllImport(Lib, EntryPoint = P + "ResultValuesBlock_addResultValue1d__SWIG_0___")]
    public static extern uint ResultValuesBlock_addResultValue1dWithId(IntPtr b, float value, int itemId);
    [DllImport(Lib, EntryPoint = P + "ResultValuesBlock_addResultValue3d__SWIG_1___")]
    public static extern uint ResultValuesBlock_addResultValue3d(IntPtr b, float x, float y, float z);
    [DllImport(Lib, EntryPoint = P + "ResultValuesBlock_addResultValue3d__SWIG_0___")]
    public static extern uint ResultValuesBlock_addResultValue3dWithId(IntPtr b, float x, float y, float z, int itemId);

    [DllImport(Lib, EntryPoint = P + "TransformationResultBlock_ResultId_get___")]
    public static extern int TransformationResultBlock_ResultId_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "TransformationResultBlock_StateCount_get___")]
    public static extern uint TransformationResultBlock_StateCount_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "TransformationResultBlock_stateId___")]
    public static extern int TransformationResultBlock_stateId(IntPtr b, uint stateIndex);
    [DllImport(Lib, EntryPoint = P + "TransformationResultBlock_transformationResultValuesBlocks___")]
    public static extern IntPtr TransformationResultBlock_transformationResultValuesBlocks(IntPtr b, uint stateIndex);
    // The kind of the block mapped to is written to blockType.
    [DllImport(Lib, EntryPoint = P + "TransformationResultValuesBlock_mapToBlockId___")]
    public static extern int TransformationResultValuesBlock_mapToBlockId(IntPtr b, out int blockType);

    [DllImport(Lib, EntryPoint = P + "Case_Description_set___")] public static extern void Case_Description_set(IntPtr c, IntPtr text);
    [DllImport(Lib, EntryPoint = P + "Case_Description_get___")] public static extern IntPtr Case_Description_get(IntPtr c);
    [DllImport(Lib, EntryPoint = P + "new_File___")] public static extern IntPtr new_File();
    [DllImport(Lib, EntryPoint = P + "delete_File___")] public static extern void delete_File(IntPtr f);
    [DllImport(Lib, EntryPoint = P + "File_create___")] public static extern uint File_create(IntPtr f, IntPtr name, IntPtr settings);
    [DllImport(Lib, EntryPoint = P + "File_open___")] public static extern uint File_open(IntPtr f, IntPtr name);
    [DllImport(Lib, EntryPoint = P + "File_openWithPassword___")] public static extern uint File_openWithPassword(IntPtr f, IntPtr name, IntPtr password);
    [DllImport(Lib, EntryPoint = P + "File_openForAppend___")] public static extern uint File_openForAppend(IntPtr f, IntPtr name);
    [DllImport(Lib, EntryPoint = P + "File_openForAppendWithPassword___")]
    public static extern uint File_openForAppendWithPassword(IntPtr f, IntPtr name, IntPtr password);
    [DllImport(Lib, EntryPoint = P + "File_close___")] public static extern uint File_close(IntPtr f);
    [DllImport(Lib, EntryPoint = P + "File_UserTextFileCount_get___")] public static extern uint File_UserTextFileCount_get(IntPtr f);
    // Lent: the settings inside the file, valid until the file is deleted.
    [DllImport(Lib, EntryPoint = P + "File_settings___")] public static extern IntPtr File_settings(IntPtr f);
    [DllImport(Lib, EntryPoint = P + "File_unusedDatabaseId___")] public static extern int File_unusedDatabaseId(IntPtr f);
    [DllImport(Lib, EntryPoint = P + "File_unusedFileCaseId___")] public static extern int File_unusedFileCaseId(IntPtr f);
    [DllImport(Lib, EntryPoint = P + "File_addUserTextFile___")] public static extern uint File_addUserTextFile(IntPtr f, IntPtr name, IntPtr text);
    [DllImport(Lib, EntryPoint = P + "File_userTextFileName___")] public static extern IntPtr File_userTextFileName(IntPtr f, uint textIndex);
    [DllImport(Lib, EntryPoint = P + "File_userTextFileContent___")] public static extern IntPtr File_userTextFileContent(IntPtr f, uint textIndex);
    // Lent: the file's own database and case, valid until the file is deleted (after File_close
    // one read from the file answers null, 0 or empty); never passed to a delete_.
    [DllImport(Lib, EntryPoint = P + "File_database___")] public static extern IntPtr File_database(IntPtr f, uint databaseIndex);
    [DllImport(Lib, EntryPoint = P + "File_fileCase___")] public static extern IntPtr File_fileCase(IntPtr f, uint caseIndex);
    [DllImport(Lib, EntryPoint = P + "File_DatabaseCount_get___")] public static extern uint File_DatabaseCount_get(IntPtr f);
    [DllImport(Lib, EntryPoint = P + "File_FileCaseCount_get___")] public static extern uint File_FileCaseCount_get(IntPtr f);
    [DllImport(Lib, EntryPoint = P + "new_Database___")] public static extern IntPtr new_Database(IntPtr f, IntPtr name, int databaseId);
    [DllImport(Lib, EntryPoint = P + "delete_Database___")] public static extern void delete_Database(IntPtr d);
    [DllImport(Lib, EntryPoint = P + "Database_writeBlock___")] public static extern uint Database_writeBlock(IntPtr d, IntPtr block);
    [DllImport(Lib, EntryPoint = P + "Database_Id_get___")] public static extern int Database_Id_get(IntPtr d);
    [DllImport(Lib, EntryPoint = P + "Database_Name_get___")] public static extern IntPtr Database_Name_get(IntPtr d);
    [DllImport(Lib, EntryPoint = P + "Database_blockCount___")] public static extern uint Database_blockCount(IntPtr d, int blockType);
    // A block with no reference: the caller adds one (Core.addRef) before it keeps or deletes it.
    [DllImport(Lib, EntryPoint = P + "Database_blockByIndex___")] public static extern IntPtr Database_blockByIndex(IntPtr d, int blockType, uint blockIndex);
    [DllImport(Lib, EntryPoint = P + "Database_blockById___")] public static extern IntPtr Database_blockById(IntPtr d, int blockType, int blockId);
    [DllImport(Lib, EntryPoint = P + "Block_blockId___")] public static extern int Block_blockId(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "Block_blockType___")] public static extern int Block_blockType(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "delete_Block___")] public static extern void delete_Block(IntPtr b);

    [DllImport(Lib, EntryPoint = P + "new_NodeBlock___")] public static extern IntPtr new_NodeBlock(int blockId, uint withNodeIds);
    [DllImport(Lib, EntryPoint = P + "NodeBlock_setNodes__SWIG_1___")] public static extern uint NodeBlock_setNodes(IntPtr b, IntPtr floats);
    [DllImport(Lib, EntryPoint = P + "NodeBlock_nodes___")] public static extern IntPtr NodeBlock_nodes(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "NodeBlock_addNode__SWIG_3___")] public static extern uint NodeBlock_addNode(IntPtr b, IntPtr vec);
    [DllImport(Lib, EntryPoint = P + "new_ElementBlock___")] public static extern IntPtr new_ElementBlock(int blockId, uint withElementIds, uint referNodesByIds);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_addElements__SWIG_2___")]
    public static extern uint ElementBlock_addElements(IntPtr b, int type, int[] nodes, uint nodeIndexCount, int[] ids);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_addElements__SWIG_3___")]
    public static extern uint ElementBlock_addElementsWithoutIds(IntPtr b, int type, int[] nodes, uint nodeIndexCount);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_NodeBlockId_set___")] public static extern void ElementBlock_NodeBlockId_set(IntPtr b, int nodeBlockId);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_ElementGroupCount_get___")] public static extern uint ElementBlock_ElementGroupCount_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_elementGroupType___")] public static extern int ElementBlock_elementGroupType(IntPtr b, uint groupIndex);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_elementGroup___")] public static extern uint ElementBlock_elementGroup(IntPtr b, uint groupIndex, IntPtr elementNodes, IntPtr elementIds);
    [DllImport(Lib, EntryPoint = P + "new_GeometryBlock___")] public static extern IntPtr new_GeometryBlock(uint geometryCountPerState);
    [DllImport(Lib, EntryPoint = P + "GeometryBlock_addElementBlockForState___")]
    public static extern uint GeometryBlock_addElementBlockForState(IntPtr b, uint geometryIndex, int elementBlockId, int stateId, int partId);
    [DllImport(Lib, EntryPoint = P + "GeometryBlock_partCount___")] public static extern uint GeometryBlock_partCount(IntPtr b, uint geometryIndex, uint stateIndex);
    [DllImport(Lib, EntryPoint = P + "GeometryBlock_StateCount_get___")] public static extern uint GeometryBlock_StateCount_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "new_GeometryInfoBlock___")] public static extern IntPtr new_GeometryInfoBlock(uint geometryCountPerState);
    [DllImport(Lib, EntryPoint = P + "GeometryInfoBlock_addPartInfo___")] public static extern void GeometryInfoBlock_addPartInfo(IntPtr b, uint geometryIndex, int partId, IntPtr partName);
    [DllImport(Lib, EntryPoint = P + "GeometryInfoBlock_partName___")] public static extern IntPtr GeometryInfoBlock_partName(IntPtr b, uint geometryIndex, uint partIndex);
    [DllImport(Lib, EntryPoint = P + "new_StateInfoBlock___")] public static extern IntPtr new_StateInfoBlock();
    [DllImport(Lib, EntryPoint = P + "StateInfoBlock_addStateInfo___")] public static extern uint StateInfoBlock_addStateInfo(IntPtr b, int stateId, IntPtr name, float referenceValue, int referenceValueType);
    [DllImport(Lib, EntryPoint = P + "StateInfoBlock_StateCount_get___")] public static extern uint StateInfoBlock_StateCount_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "StateInfoBlock_stateName___")] public static extern IntPtr StateInfoBlock_stateName(IntPtr b, uint stateIndex);
    [DllImport(Lib, EntryPoint = P + "StateInfoBlock_stateReferenceValue___")] public static extern float StateInfoBlock_stateReferenceValue(IntPtr b, uint stateIndex);
    [DllImport(Lib, EntryPoint = P + "new_ResultBlock___")] public static extern IntPtr new_ResultBlock(int blockId, int resultType, int resultMapping);
    [DllImport(Lib, EntryPoint = P + "ResultBlock_ResultId_set___")] public static extern void ResultBlock_ResultId_set(IntPtr b, int resultId);
    [DllImport(Lib, EntryPoint = P + "ResultBlock_Name_get___")] public static extern IntPtr ResultBlock_Name_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "ResultBlock_addResultValuesBlock__SWIG_0___")] public static extern uint ResultBlock_addResultValuesBlock(IntPtr b, int resultValuesBlockId, int stateId);
    [DllImport(Lib, EntryPoint = P + "ResultBlock_resultValuesBlocks___")] public static extern IntPtr ResultBlock_resultValuesBlocks(IntPtr b, uint stateIndex);
    [DllImport(Lib, EntryPoint = P + "new_ResultValuesBlock___")] public static extern IntPtr new_ResultValuesBlock(int blockId, int dimension, uint withItemIds);
    [DllImport(Lib, EntryPoint = P + "ResultValuesBlock_setMapToBlockId___")] public static extern uint ResultValuesBlock_setMapToBlockId(IntPtr b, int blockId, int blockType);
    [DllImport(Lib, EntryPoint = P + "ResultValuesBlock_setResultValues__SWIG_1___")] public static extern uint ResultValuesBlock_setResultValues(IntPtr b, IntPtr floats);
    [DllImport(Lib, EntryPoint = P + "ResultValuesBlock_setResultValues__SWIG_0___")] public static extern uint ResultValuesBlock_setResultValuesWithIds(IntPtr b, IntPtr floats, IntPtr ids);
    [DllImport(Lib, EntryPoint = P + "ResultValuesBlock_resultValues___")] public static extern IntPtr ResultValuesBlock_resultValues(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "new_TransformationResultBlock___")] public static extern IntPtr new_TransformationResultBlock(int blockId);
    [DllImport(Lib, EntryPoint = P + "TransformationResultBlock_ResultId_set___")] public static extern void TransformationResultBlock_ResultId_set(IntPtr b, int resultId);
    [DllImport(Lib, EntryPoint = P + "TransformationResultBlock_addTransformationResultValuesBlock__SWIG_1___")]
    public static extern uint TransformationResultBlock_add(IntPtr b, int valuesBlockId);
    [DllImport(Lib, EntryPoint = P + "new_TransformationResultValuesBlock___")] public static extern IntPtr new_TransformationResultValuesBlock(int blockId);
    [DllImport(Lib, EntryPoint = P + "TransformationResultValuesBlock_setMapToBlockId___")] public static extern uint TransformationResultValuesBlock_setMapToBlockId(IntPtr b, int blockId, int blockType);
    [DllImport(Lib, EntryPoint = P + "TransformationResultValuesBlock_Matrix_set___")] public static extern void TransformationResultValuesBlock_Matrix_set(IntPtr b, IntPtr m);
    [DllImport(Lib, EntryPoint = P + "TransformationResultValuesBlock_Matrix_get___")] public static extern IntPtr TransformationResultValuesBlock_Matrix_get(IntPtr b);
    [DllImport(Lib, EntryPoint = P + "new_Case___")] public static extern IntPtr new_Case(IntPtr f, IntPtr name, int caseId, int databaseId);
    [DllImport(Lib, EntryPoint = P + "delete_Case___")] public static extern void delete_Case(IntPtr c);
    [DllImport(Lib, EntryPoint = P + "Case_setProperties___")] public static extern uint Case_setProperties(IntPtr c, IntPtr properties);
    [DllImport(Lib, EntryPoint = P + "Case_properties___")] public static extern IntPtr Case_properties(IntPtr c);
    [DllImport(Lib, EntryPoint = P + "Case_Snapshot_set___")] public static extern void Case_Snapshot_set(IntPtr c, IntPtr image);
    [DllImport(Lib, EntryPoint = P + "Case_Snapshot_get___")] public static extern IntPtr Case_Snapshot_get(IntPtr c);
    [DllImport(Lib, EntryPoint = P + "Case_addImage___")] public static extern uint Case_addImage(IntPtr c, IntPtr name, IntPtr image);
    [DllImport(Lib, EntryPoint = P + "Case_image___")] public static extern IntPtr Case_image(IntPtr c, uint imageIndex);
    [DllImport(Lib, EntryPoint = P + "Case_imageName___")] public static extern IntPtr Case_imageName(IntPtr c, uint imageIndex);
    [DllImport(Lib, EntryPoint = P + "Case_Id_get___")] public static extern int Case_Id_get(IntPtr c);
    [DllImport(Lib, EntryPoint = P + "Case_databaseId___")] public static extern int Case_databaseId(IntPtr c);
    [DllImport(Lib, EntryPoint = P + "Case_ImageCount_get___")] public static extern uint Case_ImageCount_get(IntPtr c);
    [DllImport(Lib, EntryPoint = P + "Case_Name_get___")] public static extern IntPtr Case_Name_get(IntPtr c);
    [DllImport(Lib, EntryPoint = P + "Case_Name_set___")] public static extern void Case_Name_set(IntPtr c, IntPtr name);
    [DllImport(Lib, EntryPoint = P + "ElementBlock_elementSurface___")] public static extern IntPtr ElementBlock_elementSurface(int type, uint surfaceIndex);
    [DllImport(Lib, EntryPoint = P + "ElementTypeArr_GetRange___")] public static extern IntPtr ElementTypeArr_GetRange(IntPtr v, int index, int count);
    [DllImport(Lib, EntryPoint = P + "new_ElementTypeArr__SWIG_0___")] public static extern IntPtr new_ElementTypeArr();
    [DllImport(Lib, EntryPoint = P + "delete_ElementTypeArr___")] public static extern void delete_ElementTypeArr(IntPtr v);
}

// A text crosses as a zero-terminated UTF-16 string, which the library reads up to its first
// U+0000: a text holding one is refused before it crosses, never cut there (a password cut short
// would encrypt with another one, a name cut short would name something else).
class WholeText : ICustomMarshaler
{
    static readonly WholeText instance = new WholeText();
    public static ICustomMarshaler GetInstance(string cookie) { return instance; }

    public IntPtr MarshalManagedToNative(object managed)
    {
        if (managed == null) return IntPtr.Zero;
        string text = (string)managed;
        int at = text.IndexOf('\0');
        if (at >= 0)
            throw new ArgumentException("The text cannot be passed on: it holds U+0000 at position " + at + ".", "text");
        return Marshal.StringToHGlobalUni(text);
    }

    public void CleanUpNativeData(IntPtr native) { Marshal.FreeHGlobal(native); }
    public object MarshalNativeToManaged(IntPtr native) { throw new NotSupportedException(); }
    public void CleanUpManagedData(object managed) {}
    public int GetNativeDataSize() { return -1; }
}

// Pending exceptions of this thread, raised by either library, thrown once the call has returned.
static class Callbacks
{
    public delegate void Exception([MarshalAs(UnmanagedType.LPUTF8Str)] string message);
    public delegate void Argument([MarshalAs(UnmanagedType.LPUTF8Str)] string message,
                                  [MarshalAs(UnmanagedType.LPUTF8Str)] string paramName);
    // Makes a managed string of UTF-8 text (Str_toUtf8): handed back as a GCHandle.
    public delegate IntPtr Text([MarshalAs(UnmanagedType.LPUTF8Str)] string utf8);

    [ThreadStatic] static System.Exception pending;

    // Kept in static fields: the libraries call them as long as they are loaded.
    static readonly Exception application = m => Set(new ApplicationException(m));
    static readonly Exception other = m => Set(new SystemException(m));
    static readonly Argument argument = (m, p) => Set(new ArgumentException(m, p));
    static readonly Argument argumentNull = (m, p) => Set(new ArgumentNullException(p, m));
    static readonly Argument argumentOutOfRange = (m, p) => Set(new ArgumentOutOfRangeException(p, m));
    static readonly Text text = t => GCHandle.ToIntPtr(GCHandle.Alloc(t));

    static void Set(System.Exception e) { if (pending == null) pending = e; }

    public static void Register()
    {
        Core.SWIGRegisterExceptionCallbacks_TovCore_module(application, other, other, other, other, other, other, other,
                                                            other, other, other);
        Core.SWIGRegisterExceptionArgumentCallbacks_TovCore_module(argument, argumentNull, argumentOutOfRange);
        Core.SWIGRegisterStringCallback_TovCore_module(text);
        Fx.SWIGRegisterExceptionCallbacks_TovWQFx_module(application, other, other, other, other, other, other, other,
                                                          other, other, other);
        Fx.SWIGRegisterExceptionArgumentCallbacks_TovWQFx_module(argument, argumentNull, argumentOutOfRange);
    }

    public static T Check<T>(T result)
    {
        System.Exception e = pending;
        pending = null;
        if (e != null) throw e;
        return result;
    }

    public static void Check() { Check(0); }
}

class NativeStr : IDisposable
{
    public IntPtr Handle;
    public NativeStr(string text) { Handle = Callbacks.Check(Core.new_Str(text)); }
    public static implicit operator IntPtr(NativeStr s) { return s.Handle; }
    public void Dispose() { Core.delete_Str(Handle); Handle = IntPtr.Zero; }

    public static string Text(IntPtr s) { return Marshal.PtrToStringUni(Core.Str_c_str(s)); }

    // The text as the library encodes it to UTF-8 (each UTF-16 unit on its own), decoded again.
    public static string Utf8(IntPtr s)
    {
        IntPtr made = Callbacks.Check(Core.Str_toUtf8(s));
        if (made == IntPtr.Zero) throw new Exception("expected a text, got null");
        GCHandle handle = GCHandle.FromIntPtr(made);
        string text = (string)handle.Target;
        handle.Free();
        return text;
    }

    // A string result: its text, and the string freed through the core library.
    public static string Take(IntPtr s)
    {
        Callbacks.Check();
        if (s == IntPtr.Zero) throw new Exception("expected a string, got null");
        string text = Text(s);
        Core.delete_Str(s);
        return text;
    }
}

// A vector result of ints or floats: its items, read one by one, and the vector freed through the
// core library (unless the caller keeps it, as an output vector it made itself).
static class NativeArr
{
    public static int[] Ints(IntPtr v, bool free = true)
    {
        Callbacks.Check();
        if (v == IntPtr.Zero) throw new Exception("expected a vector, got null");
        var items = new int[Core.IntArr_size(v)];
        for (int i = 0; i < items.Length; ++i) items[i] = Core.IntArr_getitem(v, i);
        if (free) Core.delete_IntArr(v);
        return items;
    }

    public static float[] Floats(IntPtr v, bool free = true)
    {
        Callbacks.Check();
        if (v == IntPtr.Zero) throw new Exception("expected a vector, got null");
        var items = new float[Core.FloatArr_size(v)];
        for (int i = 0; i < items.Length; ++i) items[i] = Core.FloatArr_getitem(v, i);
        if (free) Core.delete_FloatArr(v);
        return items;
    }
}
