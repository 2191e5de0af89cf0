// The pilot tone path lives here.
namespace zant { void pilotLibraryAnchor() {} }
