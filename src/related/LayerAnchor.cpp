// The layer library is a static archive; this keeps it non-empty while the layer grows.
namespace sorvana::detail { int relatedLayerAnchor = 0; }
